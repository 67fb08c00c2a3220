#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// A tiny static web host for browser checks: serves the files under a folder over HTTP,
// on the loopback interface only, from a thread of its own. Pages go out labelled
// "text/html; charset=utf-8", as many static hosts label them, so a page whose bytes are
// not UTF-8 shows replacement characters. It stops when destroyed, or by itself once its
// time limit has passed, so a test that hangs cannot leave it behind.
class LoopbackServer {
public:
    explicit LoopbackServer(std::string root, std::chrono::seconds limit = std::chrono::seconds(240));
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // "http://127.0.0.1:port/"; empty when the server could not start.
    std::string origin() const;
    int requestCount() const { return requests_; }

private:
    void serve();

    std::string root_;
    std::chrono::steady_clock::time_point deadline_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};
