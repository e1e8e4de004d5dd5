#pragma once
// A small HTTP server on 127.0.0.1 for the tests of the Qt ports (cpp-httplib, keep-alive,
// TCP_NODELAY). Only the tests that serve include it: cpp-httplib costs every file that does.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <httplib.h>

namespace vantor::qt::test {

// An HTTP/1.1 server on 127.0.0.1 with an ephemeral port, serving on its own
// threads until destroyed. Handlers that must stall wait on `stalled()`,
// which the destructor releases.
class LoopbackServer {
public:
    LoopbackServer()
    {
        server.set_tcp_nodelay(true);
        server.set_keep_alive_max_count(1000);
        port_ = server.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("no loopback port to listen on");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer()
    {
        release();
        server.stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Blocks a handler thread until the server goes away (or `bound` passes).
    void stall(std::chrono::milliseconds bound = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        released_cv_.wait_for(lock, bound, [this] { return released_; });
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        released_cv_.notify_all();
    }

    httplib::Server server;

private:
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_cv_;
    bool released_ = false;
};

}  // namespace vantor::qt::test
