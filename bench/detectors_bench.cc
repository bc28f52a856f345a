// Throughput of the secrets, structured, entropy and dictionary detectors over technical text:
// log lines, configuration assignments and stack traces, with an occasional key or token.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "detectors/dictionary.h"
#include "detectors/entropy.h"
#include "detectors/secrets.h"
#include "detectors/structured.h"

namespace tavel {
namespace {

std::string make_corpus(std::size_t size) {
  static const char* const kLines[] = {
      "2024-05-02T10:14:07Z INFO  http.server request GET /api/v1/orders?id=4412 200 12ms\n",
      "2024-05-02T10:14:08Z WARN  pool exhausted, retrying connection to db01.internal:5432\n",
      "    at com.example.orders.OrderService.load(OrderService.java:118)\n",
      "spring.datasource.url=jdbc:postgresql://db01.internal:5432/orders\n",
      "spring.datasource.username=orders_app\n",
      "Caused by: java.net.SocketTimeoutException: Read timed out after 30000 ms\n",
      "  File \"/srv/app/worker.py\", line 88, in handle\n    result = job.run(payload)\n",
      "[client 10.20.30.40] AH01630: client denied by server configuration: /var/www/\n",
      "export PATH=/usr/local/bin:/usr/bin:/bin HOME=/home/deploy LANG=fr_FR.UTF-8\n",
      "kubectl -n payments rollout status deployment/api --timeout=120s\n",
      "Le service de facturation a redémarré après la mise à jour du certificat.\n",
      "api_key = \"FAKEfake0123456789FAKEfake\"\n",
      "Authorization: Bearer FAKEfake0123456789.FAKEfake\n",
      "password: Tr0ub4dor&3\n",
      "token=Zx9Qw3Er7Ty1Ui5Op2As6Df4Gh8Jk0L\n",
  };
  std::mt19937 rng(7);
  // Secret-looking lines are rarer than ordinary ones.
  std::discrete_distribution<std::size_t> pick({9, 9, 9, 6, 6, 6, 6, 6, 6, 6, 6, 1, 1, 1, 1});
  std::string corpus;
  corpus.reserve(size + 128);
  while (corpus.size() < size) corpus += kLines[pick(rng)];
  corpus.resize(size);
  return corpus;
}

template <typename Detect>
void run(benchmark::State& state, Detect&& detect) {
  const std::string corpus = make_corpus(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(detect(corpus));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Secrets(benchmark::State& state) {
  const SecretRuleSet& rules = force_secret_rules();
  run(state, [&](std::string_view text) { return detect_secrets(rules, text); });
}

void BM_Structured(benchmark::State& state) {
  run(state, [](std::string_view text) { return detect_structured(text); });
}

void BM_Entropy(benchmark::State& state) {
  const EntropySettings settings;
  run(state, [&](std::string_view text) { return detect_entropy(settings, text); });
}

void BM_Dictionary(benchmark::State& state) {
  const std::vector<DictionaryTerm> terms = {
      {"orders", KindTag::kProject, {"commandes"}},
      {"Acme", KindTag::kOrganization, {"ACME Corp"}},
      {"db01", KindTag::kHostname, {}},
  };
  run(state, [&](std::string_view text) { return detect_dictionary(terms, text); });
}

BENCHMARK(BM_Secrets)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Structured)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Entropy)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dictionary)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavel
