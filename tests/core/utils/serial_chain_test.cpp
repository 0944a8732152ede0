#include "core/utils/serial_chain.h"
#include "support/async_test.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <qcorotimer.h>

#include <stdexcept>
#include <vector>

using namespace tpos;
using namespace std::chrono_literals;

namespace {
// Three operations that would interleave (start, sleep, end) if they were not chained.
QCoro::Task<> runThree(SerialChain& chain, std::vector<QString>& log, bool middleFails) {
    auto op = [&](QString name, std::chrono::milliseconds pause, bool fail) {
        return chain.run([&log, name, pause, fail]() -> QCoro::Task<int> {
            log.push_back(name + QStringLiteral(":start"));
            co_await QCoro::sleepFor(pause);
            log.push_back(name + QStringLiteral(":end"));
            if (fail) throw std::runtime_error("boom");
            co_return 1;
        });
    };
    auto a = op(QStringLiteral("a"), 30ms, false);
    auto b = op(QStringLiteral("b"), 1ms, middleFails);
    auto c = op(QStringLiteral("c"), 10ms, false);
    EXPECT_EQ(co_await a, 1);
    if (middleFails) {
        EXPECT_THROW(co_await b, std::runtime_error);
    } else {
        EXPECT_EQ(co_await b, 1);
    }
    EXPECT_EQ(co_await c, 1);
}
} // namespace

TEST(SerialChain, RunsOperationsOneAfterAnotherInStartOrder) {
    SerialChain chain;
    std::vector<QString> log;
    await(runThree(chain, log, false));
    const std::vector<QString> expected{"a:start", "a:end", "b:start", "b:end", "c:start", "c:end"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(chain.isBusy());
}

TEST(SerialChain, AFailureReachesItsCallerAndTheChainGoesOn) {
    SerialChain chain;
    std::vector<QString> log;
    await(runThree(chain, log, true));
    EXPECT_EQ(log.back(), QStringLiteral("c:end"));
    EXPECT_FALSE(chain.isBusy());
    EXPECT_EQ(chain.waiting(), 0u);
}

TEST(SerialChain, AnIdleChainRunsAtOnce) {
    SerialChain chain;
    const int value = await(chain.run([]() -> QCoro::Task<int> { co_return 7; }));
    EXPECT_EQ(value, 7);
}
