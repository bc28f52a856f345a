// The fake model server program (the fake_model_server target) on 127.0.0.1, for the page's
// model list: started here, stopped by PID.
#pragma once

#include <string>

#include "support/child_process.h"

namespace tavel::testing {

class ModelServerProgram {
 public:
  // Starts the server answering GET /api/tags with `tags`; its output goes to a file in `dir`.
  // Fails the current test when it does not announce its address.
  ModelServerProgram(const std::string& dir, const std::string& tags);

  // "http://127.0.0.1:PORT".
  const std::string& url() const { return url_; }
  void stop() { process_.stop(); }

 private:
  std::string output_;
  ChildProcess process_;
  std::string url_;
};

}  // namespace tavel::testing
