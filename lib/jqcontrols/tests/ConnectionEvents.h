// Records what a connection's events report, for the tests: each handler also checks that the
// connection names itself as the sender.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "jqcontrols/KQTCPClient.h"

class ConnectionEvents : public TObject {
public:
    explicit ConnectionEvents(TKQTCPClient& client) : m_client(client) {
        client.OnConnect = TNotifyEvent(this, &ConnectionEvents::Connected);
        client.OnDisconnect = TNotifyEvent(this, &ConnectionEvents::Disconnected);
        client.OnError = TSocketErrorEvent(this, &ConnectionEvents::Failed);
        client.OnReceive = TSocketDataEvent(this, &ConnectionEvents::Received);
        client.OnSend = TSocketDataEvent(this, &ConnectionEvents::Sent);
    }
    // A connection that outlives the recorder (it closes, and reports, when it goes) must not
    // call into it afterwards.
    ~ConnectionEvents() override {
        m_client.OnConnect = nullptr;
        m_client.OnDisconnect = nullptr;
        m_client.OnError = nullptr;
        m_client.OnReceive = nullptr;
        m_client.OnSend = nullptr;
    }

    int connects = 0;
    int disconnects = 0;
    int lastError = 0;
    std::string received;
    std::string sent;

private:
    void Connected(TObject* sender) {
        EXPECT_EQ(sender, &m_client);
        ++connects;
    }
    void Disconnected(TObject* sender) {
        EXPECT_EQ(sender, &m_client);
        ++disconnects;
    }
    void Failed(TObject* sender, int error) {
        EXPECT_EQ(sender, &m_client);
        lastError = error;
    }
    void Received(TObject* sender, const void* bytes, int count) {
        EXPECT_EQ(sender, &m_client);
        received.append(static_cast<const char*>(bytes), static_cast<std::size_t>(count));
    }
    void Sent(TObject* sender, const void* bytes, int count) {
        EXPECT_EQ(sender, &m_client);
        sent.append(static_cast<const char*>(bytes), static_cast<std::size_t>(count));
    }

    TKQTCPClient& m_client;
};
