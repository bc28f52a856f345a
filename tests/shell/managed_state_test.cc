/*
 * Tests a registry that holds one owned value per type. manage stores a value under the type it is
 * given, find returns a raw pointer or null, and find_shared returns a shared holder that can
 * outlive the registry. The released flag in Implementation lets the tests see when the value is
 * destroyed.
 */
#include "managed_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tavel {
namespace {

struct Counter {
  int value = 0;
};

class Interface {
 public:
  virtual ~Interface() = default;
  virtual std::string name() const = 0;
};

class Implementation final : public Interface {
 public:
  explicit Implementation(bool* released) : released_(released) {}
  // Sets a flag owned by the test, so destruction through an Interface entry can be observed.
  ~Implementation() override { *released_ = true; }
  std::string name() const override { return "implementation"; }

 private:
  bool* released_;
};

TEST(ManagedState, FindsEachValueByItsType) {
  ManagedState state;
  EXPECT_EQ(state.find<Counter>(), nullptr);
  ASSERT_TRUE(state.manage(std::make_unique<Counter>(Counter{7})));
  bool released = false;
  // The explicit template argument files the value under Interface, not under Implementation.
  ASSERT_TRUE(state.manage<Interface>(std::make_unique<Implementation>(&released)));

  ASSERT_NE(state.find<Counter>(), nullptr);
  EXPECT_EQ(state.find<Counter>()->value, 7);
  ASSERT_NE(state.find<Interface>(), nullptr);
  EXPECT_EQ(state.find<Interface>()->name(), "implementation");
  EXPECT_EQ(state.find<Implementation>(), nullptr);  // registered under its interface only
}

TEST(ManagedState, KeepsTheFirstValueOfAType) {
  ManagedState state;
  ASSERT_TRUE(state.manage(std::make_unique<Counter>(Counter{1})));
  Counter* first = state.find<Counter>();
  // A second value of a registered type is refused, and the pointer to the first stays valid.
  EXPECT_FALSE(state.manage(std::make_unique<Counter>(Counter{2})));
  EXPECT_EQ(state.find<Counter>(), first);
  EXPECT_EQ(first->value, 1);
}

TEST(ManagedState, SharedHoldersKeepTheValue) {
  bool released = false;
  std::shared_ptr<Interface> held;
  {
    ManagedState state;
    EXPECT_EQ(state.find_shared<Interface>(), nullptr);
    state.manage<Interface>(std::make_unique<Implementation>(&released));
    held = state.find_shared<Interface>();
    EXPECT_EQ(held.get(), state.find<Interface>());
  }
  // The registry is gone, but the shared holder still owns the value; it is released only by the
  // reset below.
  EXPECT_FALSE(released);
  EXPECT_EQ(held->name(), "implementation");
  held.reset();
  EXPECT_TRUE(released);
}

TEST(ManagedState, ReleasesValuesThroughTheirOwnType) {
  bool released = false;
  {
    ManagedState state;
    state.manage<Interface>(std::make_unique<Implementation>(&released));
  }
  // The destructor of Implementation runs even though the value was held as Interface, which
  // relies on the virtual destructor.
  EXPECT_TRUE(released);
}

}  // namespace
}  // namespace tavel
