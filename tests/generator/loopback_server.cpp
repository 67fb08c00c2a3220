#include "loopback_server.h"

#include "album_checks.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// At most 64 clients are open at once; the same number is the listen backlog.
constexpr std::size_t kMostClients = 64;
// A client that sends more than 64 KiB without a blank line is closed unanswered.
constexpr std::size_t kLongestRequest = 64 * 1024;
constexpr auto kIdleClient = std::chrono::seconds(10);

// since is the time of accept, not of the last byte, so even a slow, active client is cut off 10 s
// after it connects.
struct Client {
    int fd;
    std::string request;
    Clock::time_point since;
};

// The extension is lowercased first, so A.JPG and a.jpg both give image/jpeg; any other extension
// gives a generic byte stream.
std::string contentType(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".html" || extension == ".htm")
        return "text/html; charset=utf-8";
    if (extension == ".jpg" || extension == ".jpeg")
        return "image/jpeg";
    if (extension == ".gif")
        return "image/gif";
    return "application/octet-stream";
}

// Each reply asks the client not to cache and closes the connection, matching the
// one-request-per-client loop in serve.
std::string reply(const std::string& status, const std::string& type, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size())
        + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

// Worked case: "GET /album/a%20b.jpg?x=1 HTTP/1.1" gives the target "/album/a%20b.jpg", which is
// decoded and then mapped to root/album/a b.jpg; only GET is answered, and a request line without
// two blanks gets 400.
std::string answer(const std::string& root, const std::string& request)
{
    const std::string line = request.substr(0, request.find("\r\n"));
    const std::size_t firstBlank = line.find(' ');
    const std::size_t secondBlank = line.find(' ', firstBlank + 1);
    if (firstBlank == std::string::npos || secondBlank == std::string::npos)
        return reply("400 Bad Request", "text/plain", "");
    if (line.substr(0, firstBlank) != "GET")
        return reply("405 Method Not Allowed", "text/plain", "");
    std::string target = line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    // Query and fragment are cut before percent-decoding, so an encoded question mark stays part
    // of the file name.
    target = target.substr(0, target.find_first_of("?#"));
    const std::string decoded = album_checks::percentDecoded(target);
    if (decoded.empty() || decoded.front() != '/')
        return reply("400 Bad Request", "text/plain", "");
    // Nothing outside the root, whatever the request says.
    const fs::path relative = fs::path(decoded.substr(1)).lexically_normal();
    // lexically_normal folds "/a/../../b" to "../b", whose first part is "..", so it gets 404; "/"
    // alone leaves an empty path and "//x" an absolute one, and both get 404 too.
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
        return reply("404 Not Found", "text/plain", "");
    const fs::path file = fs::path(root) / relative;
    std::error_code error;
    // The error_code form turns a missing or unreadable path into 404 instead of an exception on
    // the serving thread.
    if (!fs::is_regular_file(file, error))
        return reply("404 Not Found", "text/plain", "");
    std::ifstream stream(file, std::ios::binary);
    const std::string body{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    return reply("200 OK", contentType(file), body);
}

// Gives up quietly on an error or a zero-byte send, including when the 5 s send timeout expires;
// MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE.
void sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace

// On any setup failure listener_ stays or becomes -1, no thread starts and origin returns an empty
// string.
LoopbackServer::LoopbackServer(std::string root, std::chrono::seconds limit)
    : root_(std::move(root)), deadline_(Clock::now() + limit)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0; // any free port
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener_, static_cast<int>(kMostClients)) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        listener_ = -1;
        return;
    }
    // The real port is only known after bind, so it is read back through getsockname.
    port_ = ntohs(address.sin_port);
    // The thread starts last, so serve sees listener_ and port_ already set.
    thread_ = std::thread([this] { serve(); });
}

// serve checks stop_ at least once every poll wait of 100 ms, so the join returns shortly after it
// is set.
LoopbackServer::~LoopbackServer()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        ::close(listener_);
}

std::string LoopbackServer::origin() const
{
    return listener_ < 0 ? std::string() : "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void LoopbackServer::serve()
{
    std::vector<Client> clients;
    // The deadline also ends the loop, so a server whose owner never stops it cannot outlive its
    // time limit.
    while (!stop_ && Clock::now() < deadline_) {
        // watched[0] is the listener and watched[i + 1] is clients[i]; a client accepted in this
        // round is only polled in the next one.
        std::vector<pollfd> watched{{listener_, POLLIN, 0}};
        for (const Client& client : clients)
            watched.push_back({client.fd, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), 100) < 0 && errno != EINTR)
            break;
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < clients.size(); ++i) {
            Client& client = clients[i];
            bool done = now - client.since > kIdleClient; // a browser's spare connection
            if (!done && (watched[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                char buffer[4096];
                const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
                // Zero means the peer closed; below zero is an error; either way the client is
                // dropped.
                if (n <= 0) {
                    done = true;
                } else {
                    client.request.append(buffer, static_cast<std::size_t>(n));
                    // The answer goes out at the first blank line, and any body after it is
                    // ignored.
                    if (client.request.find("\r\n\r\n") != std::string::npos) {
                        ++requests_;
                        sendAll(client.fd, answer(root_, client.request));
                        done = true;
                    } else if (client.request.size() > kLongestRequest) {
                        done = true;
                    }
                }
            }
            if (done) {
                ::close(client.fd);
                client.fd = -1;
            }
        }
        // Closed clients are removed only after the loop, so the indexes into watched stay aligned
        // while it runs.
        std::erase_if(clients, [](const Client& client) { return client.fd < 0; });
        // While 64 clients are open, new connections wait in the backlog until a slot frees.
        if ((watched[0].revents & POLLIN) != 0 && clients.size() < kMostClients) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // A reader that stops reading cannot hold the server for long.
                const timeval sendLimit{5, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
                clients.push_back({fd, {}, now});
            }
        }
    }
    // Clients still open when the loop ends are closed here; the listener itself is closed by the
    // destructor.
    for (const Client& client : clients)
        ::close(client.fd);
}
