// A TCP forwarder on the loopback that adds a round-trip time between a client and a
// server of this machine, as if the server were a network hop away: every chunk read
// from either side is written to the other half the round-trip time later. Bandwidth
// is not limited, only latency added, so a copy through it shows how many round trips
// it makes. scripts/benchmark starts and stops it.
//
//   bramblecast_delay_forwarder RTT-MS TARGET-PORT PORT-FILE [LIFETIME-SECONDS]
//
// Listens on a free port of 127.0.0.1, writes that port into PORT-FILE once it takes
// connections, and forwards each connection to 127.0.0.1:TARGET-PORT. It ends on
// SIGTERM or SIGINT, when its parent ends, or after LIFETIME-SECONDS (default 3600).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t stopping = 0;
void Stop(int) { stopping = 1; }

// Bytes read from one side and not yet written to the other, beyond which the side is
// no longer read until the other has taken some.
constexpr std::size_t kMostQueued = 8u << 20;
constexpr std::size_t kReadChunk = 256u << 10;

struct Chunk {
    Clock::time_point due;
    std::string bytes;
    std::size_t written = 0;
};

// One direction of a forwarded connection.
struct Flow {
    int from = -1;
    int to = -1;
    std::deque<Chunk> queue;
    std::size_t queued = 0;
    bool ended = false;     // `from` has no more to give
    bool shutDown = false;  // and everything has been passed on
};

struct Pair {
    Flow flows[2];
    bool broken = false;
    ~Pair()
    {
        close(flows[0].from);
        close(flows[0].to);
    }
    bool Done() const { return broken || (flows[0].shutDown && flows[1].shutDown); }
};

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void NoDelay(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

sockaddr_in Loopback(unsigned short port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int ConnectTarget(unsigned short port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in address = Loopback(port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    NoDelay(fd);
    NonBlocking(fd);
    return fd;
}

void ReadInto(Flow& flow, Pair& pair, Clock::duration halfTrip, std::string& buffer)
{
    buffer.resize(kReadChunk);
    const ssize_t got = read(flow.from, buffer.data(), buffer.size());
    if (got > 0) {
        flow.queue.push_back({Clock::now() + halfTrip, buffer.substr(0, static_cast<std::size_t>(got))});
        flow.queued += static_cast<std::size_t>(got);
    } else if (got == 0) {
        flow.ended = true;
    } else if (errno != EAGAIN && errno != EINTR) {
        pair.broken = true;
    }
}

void WriteDue(Flow& flow, Pair& pair, Clock::time_point now)
{
    while (!flow.queue.empty() && flow.queue.front().due <= now) {
        Chunk& chunk = flow.queue.front();
        const ssize_t put = write(flow.to, chunk.bytes.data() + chunk.written, chunk.bytes.size() - chunk.written);
        if (put < 0) {
            if (errno != EAGAIN && errno != EINTR)
                pair.broken = true;
            return;
        }
        chunk.written += static_cast<std::size_t>(put);
        flow.queued -= static_cast<std::size_t>(put);
        if (chunk.written < chunk.bytes.size())
            return;
        flow.queue.pop_front();
    }
    if (flow.ended && flow.queue.empty() && !flow.shutDown) {
        shutdown(flow.to, SHUT_WR);
        flow.shutDown = true;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s RTT-MS TARGET-PORT PORT-FILE [LIFETIME-SECONDS]\n", argv[0]);
        return 2;
    }
    const double rttMs = std::atof(argv[1]);
    const int targetPort = std::atoi(argv[2]);
    const double lifetime = argc == 5 ? std::atof(argv[4]) : 3600;
    if (rttMs < 0 || targetPort <= 0 || targetPort > 65535 || lifetime <= 0) {
        std::fprintf(stderr, "%s: bad arguments\n", argv[0]);
        return 2;
    }
    const auto halfTrip = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(rttMs / 2));
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(lifetime));

    prctl(PR_SET_PDEATHSIG, SIGTERM);
    signal(SIGTERM, Stop);
    signal(SIGINT, Stop);
    signal(SIGPIPE, SIG_IGN);

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listener, 64) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("listen");
        return 1;
    }
    NonBlocking(listener);
    {
        const std::string temporary = std::string(argv[3]) + ".new";
        std::ofstream(temporary) << ntohs(address.sin_port) << '\n';
        std::rename(temporary.c_str(), argv[3]);
    }

    std::vector<std::unique_ptr<Pair>> pairs;
    std::vector<pollfd> polled;
    // For each pair of entries after the listener's: the flow whose `from` and `to` they are.
    std::vector<std::pair<Flow*, Pair*>> polledFlows;
    std::string buffer;
    while (!stopping && Clock::now() < end) {
        polled.assign(1, {listener, POLLIN, 0});
        polledFlows.clear();
        Clock::time_point wake = end;
        const Clock::time_point now = Clock::now();
        for (auto& pair : pairs)
            for (Flow& flow : pair->flows) {
                const bool due = !flow.queue.empty() && flow.queue.front().due <= now;
                if (!flow.queue.empty() && !due && flow.queue.front().due < wake)
                    wake = flow.queue.front().due;
                polled.push_back({flow.from, static_cast<short>(!flow.ended && flow.queued < kMostQueued ? POLLIN : 0), 0});
                polled.push_back({flow.to, static_cast<short>(due ? POLLOUT : 0), 0});
                polledFlows.emplace_back(&flow, pair.get());
            }
        const auto wait = std::max(Clock::duration::zero(), wake - now);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
        timespec timeout{static_cast<time_t>(seconds.count()),
                         static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(wait - seconds).count())};
        if (ppoll(polled.data(), polled.size(), &timeout, nullptr) < 0 && errno != EINTR)
            break;

        if (polled[0].revents & POLLIN) {
            const int client = accept(listener, nullptr, nullptr);
            if (client >= 0) {
                const int server = ConnectTarget(static_cast<unsigned short>(targetPort));
                if (server < 0) {
                    close(client);
                } else {
                    NoDelay(client);
                    NonBlocking(client);
                    auto pair = std::make_unique<Pair>();
                    pair->flows[0].from = client;
                    pair->flows[0].to = server;
                    pair->flows[1].from = server;
                    pair->flows[1].to = client;
                    pairs.push_back(std::move(pair));
                }
            }
        }
        for (std::size_t k = 0; k < polledFlows.size(); ++k) {
            auto [flow, pair] = polledFlows[k];
            if ((polled[1 + 2 * k].revents & (POLLIN | POLLHUP | POLLERR)) && !flow->ended && flow->queued < kMostQueued)
                ReadInto(*flow, *pair, halfTrip, buffer);
        }
        const Clock::time_point after = Clock::now();
        for (auto& pair : pairs)
            for (Flow& flow : pair->flows)
                WriteDue(flow, *pair, after);
        std::erase_if(pairs, [](const std::unique_ptr<Pair>& pair) { return pair->Done(); });
    }
    return 0;
}
