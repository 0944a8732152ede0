#include "core/utils/provider_container.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
struct Counter {
    int value = 0;
};
int built = 0;
const Provider<Counter> counterProvider{"counter", [](ProviderContainer&) {
                                            ++built;
                                            return std::make_shared<Counter>();
                                        }};
const Provider<int> doubledProvider{"doubled", [](ProviderContainer& c) {
                                        return std::make_shared<int>(c.read(counterProvider)->value * 2);
                                    }};
extern const Provider<int> loopProvider;
const Provider<int> loopProvider{"loop", [](ProviderContainer& c) { return c.read(loopProvider); }};
} // namespace

TEST(ProviderContainer, CreatesOnFirstReadAndKeepsTheValue) {
    built = 0;
    ProviderContainer container;
    auto first = container.read(counterProvider);
    first->value = 5;
    EXPECT_EQ(container.read(counterProvider)->value, 5);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(*container.read(doubledProvider), 10) << "a provider reads another through the container";
}

TEST(ProviderContainer, OverridesStandInForTheDefault) {
    built = 0;
    ProviderContainer container;
    auto replacement = std::make_shared<Counter>(Counter{21});
    container.overrideWith(counterProvider, replacement);
    EXPECT_EQ(container.read(counterProvider), replacement);
    EXPECT_EQ(*container.read(doubledProvider), 42);
    EXPECT_EQ(built, 0) << "the default factory never runs";
    EXPECT_THROW(container.overrideWith(counterProvider, replacement), std::logic_error)
        << "an override cannot replace a value already in use";
}

TEST(ProviderContainer, SeparateContainersHaveSeparateValues) {
    ProviderContainer a, b;
    a.read(counterProvider)->value = 1;
    EXPECT_EQ(b.read(counterProvider)->value, 0);
}

TEST(ProviderContainer, ACycleIsAnErrorNotAHang) {
    ProviderContainer container;
    EXPECT_THROW(container.read(loopProvider), std::logic_error);
}
