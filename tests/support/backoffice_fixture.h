#pragma once

#include "core/api/api_client.h"
#include "core/offline/offline_store.h"
#include "core/utils/wait_for.h"
#include "support/qt_print.h"
#include "support/refused_port.h"
#include "test_backoffice.h"

#include <QTcpServer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>

// One test back-office per test on a free loopback port, and a client pointed at it. The time-out is
// generous for a loaded two-core machine (the back-office hashes PINs with bcrypt on the same
// thread); time-out cases make their own quicker client.
class BackofficeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        backoffice = std::make_unique<TestBackoffice>();
        ASSERT_NE(backoffice->listen(0), 0);
        client = makeClient(backoffice->baseUrl());
    }

    static std::unique_ptr<tpos::ApiClient>
    makeClient(const QString& baseUrl, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        tpos::ApiClient::Options options;
        options.baseUrl = baseUrl;
        options.timeout = timeout;
        return std::make_unique<tpos::ApiClient>(options);
    }

    // A loopback address where nothing listens: every connection to it is refused at once.
    static QString closedPortUrl() { return QStringLiteral("http://127.0.0.1:%1").arg(refusedLoopbackPort); }

    // Signs the client in with a token the back-office accepts.
    QString signIn() {
        const QString token = backoffice->issueToken();
        client->setAuthToken(token);
        return token;
    }

    // The demo store, and the client signed in to it, handed over to repositories that share it.
    std::shared_ptr<tpos::ApiClient> signedInDemoClient() {
        backoffice->seedDemoStore();
        signIn();
        return std::shared_ptr<tpos::ApiClient>(std::move(client));
    }

    // The server knows this terminal (by its device code) as device 71 on the demo store's main
    // register (11); the code is stored as the terminal's own, so the next request names it.
    void linkTerminalToDemoRegister(tpos::OfflineStore& store, const QString& deviceCode) {
        BackofficeJson device = BackofficeJson::object();
        device["id"] = 71;
        device["device_code"] = deviceCode.toStdString();
        device["register_id"] = 11;
        backoffice->state().devices.push_back(device);
        tpos::waitFor(store.setMetadata(QStringLiteral("pos_device_code"), tpos::Json(deviceCode)));
    }

    std::unique_ptr<TestBackoffice> backoffice;
    std::unique_ptr<tpos::ApiClient> client;
};
