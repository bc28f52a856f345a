// Listing the models of a server on loopback that answers with a body far longer than any model
// list: the time the listing takes and the process's peak memory (max_rss_MB, in MiB). The
// server sends its body from a small buffer, so the memory counted is the client's. Run one size
// per process (--benchmark_filter): the peak only ever grows.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "peak_memory.h"
#include "tavel/ollama_client.h"

namespace tavel {
namespace {

// Answers every request on 127.0.0.1 with `body_bytes` spaces under a Content-Length, then
// closes the connection.
class LongReplyServer {
 public:
  explicit LongReplyServer(std::uint64_t body_bytes) : body_bytes_(body_bytes) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LongReplyServer() {
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void serve() {
    const std::string piece(64 * 1024, ' ');
    for (int connection; (connection = accept(listener_, nullptr, nullptr)) >= 0;) {
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = read(connection, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      const std::string head =
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
          "Connection: close\r\nContent-Length: " +
          std::to_string(body_bytes_) + "\r\n\r\n";
      bool open = send(connection, head.data(), head.size(), MSG_NOSIGNAL) > 0;
      for (std::uint64_t left = body_bytes_; open && left > 0;) {
        const std::size_t size =
            left < piece.size() ? static_cast<std::size_t>(left) : piece.size();
        const ssize_t sent = send(connection, piece.data(), size, MSG_NOSIGNAL);
        open = sent > 0;
        if (open) left -= static_cast<std::uint64_t>(sent);
      }
      close(connection);
    }
  }

  std::uint64_t body_bytes_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

void BM_ListModelsOfALongReply(benchmark::State& state) {
  const LongReplyServer server(static_cast<std::uint64_t>(state.range(0)) << 20);
  const OllamaClient client = new_ollama_client(server.url(), 0).value();
  for (auto _ : state) {
    auto models = list_models(client);
    if (models.ok()) state.SkipWithError("a body of spaces was read as a model list");
    benchmark::DoNotOptimize(models);
  }
  state.counters["max_rss_MB"] = bench::max_rss_megabytes();
}
BENCHMARK(BM_ListModelsOfALongReply)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavel
