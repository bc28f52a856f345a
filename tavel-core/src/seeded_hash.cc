// SipHash-1-3 (one compression round, three finalisation rounds): the keyed hash that hash tables
// use against collision flooding. Each functor's key is itself SipHash of a per-process random key
// over a running instance number, so keys differ per table without a system call per table.
#include "tavel/seeded_hash.h"

#include <atomic>
#include <cstring>
#include <random>

namespace tavel {
namespace {

std::uint64_t rotate_left(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  SipState(std::uint64_t k0, std::uint64_t k1)
      : v0(k0 ^ 0x736f6d6570736575ULL),
        v1(k1 ^ 0x646f72616e646f6dULL),
        v2(k0 ^ 0x6c7967656e657261ULL),
        v3(k1 ^ 0x7465646279746573ULL) {}

  void round() {
    v0 += v1;
    v1 = rotate_left(v1, 13);
    v1 ^= v0;
    v0 = rotate_left(v0, 32);
    v2 += v3;
    v3 = rotate_left(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotate_left(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotate_left(v1, 17);
    v1 ^= v2;
    v2 = rotate_left(v2, 32);
  }

  void absorb(std::uint64_t word) {
    v3 ^= word;
    round();
    v0 ^= word;
  }

  // `last` holds the message's remaining bytes and, in its top byte, the message length.
  std::uint64_t finish(std::uint64_t last) {
    absorb(last);
    v2 ^= 0xff;
    for (int i = 0; i < 3; ++i) round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, const void* data, std::size_t size) {
  SipState state(k0, k1);
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t whole = size - size % 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    state.absorb(word);
  }
  std::uint64_t last = static_cast<std::uint64_t>(size & 0xff) << 56;
  for (std::size_t i = whole; i < size; ++i)
    last |= static_cast<std::uint64_t>(bytes[i]) << (8 * (i - whole));
  return state.finish(last);
}

// SipHash-1-3 over a message given in pieces: the same value as siphash13 over their
// concatenation.
class SipStream {
 public:
  SipStream(std::uint64_t k0, std::uint64_t k1) : state_(k0, k1) {}

  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_ += size;
    std::size_t i = 0;
    for (; i < size && pending_bytes_ != 0; ++i) add_byte(bytes[i]);
    for (; i + 8 <= size; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      state_.absorb(word);
    }
    for (; i < size; ++i) add_byte(bytes[i]);
  }

  std::uint64_t finish() {
    return state_.finish(pending_ | static_cast<std::uint64_t>(size_ & 0xff) << 56);
  }

 private:
  void add_byte(unsigned char byte) {
    pending_ |= static_cast<std::uint64_t>(byte) << (8 * pending_bytes_);
    if (++pending_bytes_ < 8) return;
    state_.absorb(pending_);
    pending_ = 0;
    pending_bytes_ = 0;
  }

  SipState state_;
  std::uint64_t pending_ = 0;  // the bytes of the word not yet full, first byte lowest
  int pending_bytes_ = 0;
  std::size_t size_ = 0;
};

struct ProcessKey {
  std::uint64_t k0;
  std::uint64_t k1;
};

const ProcessKey& process_key() {
  static const ProcessKey key = [] {
    std::random_device device;
    auto draw = [&device] { return (std::uint64_t{device()} << 32) | device(); };
    return ProcessKey{draw(), draw()};
  }();
  return key;
}

}  // namespace

SeededHash::SeededHash() noexcept {
  static std::atomic<std::uint64_t> instances{0};
  const ProcessKey& key = process_key();
  const std::uint64_t instance = instances.fetch_add(1, std::memory_order_relaxed);
  const std::uint64_t k1_input = ~instance;
  k0_ = siphash13(key.k0, key.k1, &instance, sizeof(instance));
  k1_ = siphash13(key.k0, key.k1, &k1_input, sizeof(k1_input));
}

std::size_t SeededHash::hash_bytes(const void* data, std::size_t size) const noexcept {
  return static_cast<std::size_t>(siphash13(k0_, k1_, data, size));
}

std::size_t SeededHash::operator()(std::string_view first, std::string_view second) const {
  // The length keeps ("ab", "c") and ("a", "bc") apart.
  const std::uint64_t first_size = first.size();
  SipStream stream(k0_, k1_);
  stream.add(&first_size, sizeof first_size);
  stream.add(first.data(), first.size());
  stream.add(second.data(), second.size());
  return static_cast<std::size_t>(stream.finish());
}

}  // namespace tavel
