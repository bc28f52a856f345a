#include "model_server_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace tavel::testing {

ModelServerProgram::ModelServerProgram(const std::string& dir, const std::string& tags)
    : output_(dir + "/model-server.out"),
      process_(
          ChildOptions{.argv = {TAVEL_FAKE_MODEL_SERVER, "--host", "127.0.0.1", "--tags", tags},
                       .output_file = output_}) {
  // The first line it prints, once it listens, is its address.
  const bool listening = eventually(
      [&] {
        std::ifstream in(output_);
        return std::getline(in, url_) && !in.eof() && url_.starts_with("http://");
      },
      std::chrono::seconds(10));
  EXPECT_TRUE(listening) << "the fake model server did not start";
}

}  // namespace tavel::testing
