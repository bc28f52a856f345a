// Throughput of the secrets, structured, entropy and dictionary detectors over technical text:
// log lines, configuration assignments and stack traces, with an occasional key or token.
//
// BM_SecretRule runs each rule of the embedded file alone, once as the detector runs it ("scanner",
// or "no scanner" for a rule no scanner accelerates) and once through the regular engine with the
// prefilter ("engine"): the rules without a scanner and what each costs, and what a scanner saves.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "detectors/dictionary.h"
#include "detectors/entropy.h"
#include "detectors/secret_rule_file.h"
#include "detectors/secrets.h"
#include "detectors/structured.h"

namespace tavel {

namespace embedded {
extern const std::string_view secrets_toml;
}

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

// Runs `detect` over a corpus of `bytes`, by default the benchmark's first argument.
template <typename Detect>
void run(benchmark::State& state, Detect&& detect, std::int64_t bytes = -1) {
  if (bytes < 0) bytes = state.range(0);
  const std::string corpus = make_corpus(static_cast<std::size_t>(bytes));
  for (auto _ : state) benchmark::DoNotOptimize(detect(corpus));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

void BM_Secrets(benchmark::State& state) {
  const SecretRuleSet& rules = force_secret_rules();
  run(state, [&](std::string_view text) { return detect_secrets(rules, text); });
}

const std::vector<RuleSpec>& embedded_rule_specs() {
  static const std::vector<RuleSpec> specs = read_rule_file(embedded::secrets_toml).value();
  return specs;
}

// Arguments: the rule's index in the file, and 1 to let it take its scanner.
void BM_SecretRule(benchmark::State& state) {
  const RuleSpec& spec = embedded_rule_specs()[static_cast<std::size_t>(state.range(0))];
  const bool accelerated = state.range(1) == 1;
  const SecretRuleSet rules =
      std::move(compile_rule_specs({spec}, accelerated ? rule_scanners() : RuleScanners()).value());
  const bool scanned = rules.rules.front().scanner != nullptr;
  state.SetLabel(spec.id + (!accelerated ? " engine" : scanned ? " scanner" : " no scanner"));
  run(
      state, [&](std::string_view text) { return detect_secrets(rules, text); }, 1 << 20);
}

void each_secret_rule(benchmark::internal::Benchmark* bench) {
  for (std::size_t rule = 0; rule < embedded_rule_specs().size(); ++rule) {
    for (const std::int64_t accelerated : {1, 0}) {
      bench->Args({static_cast<std::int64_t>(rule), accelerated});
    }
  }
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
BENCHMARK(BM_SecretRule)
    ->Apply(each_secret_rule)
    ->ArgNames({"rule", "scanner"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Structured)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Entropy)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dictionary)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavel
