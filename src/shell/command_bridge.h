// Carries the page's command calls to the application's command handler and its answers back.
//
// The page calls invoke(cmd, args), defined by a user script placed at document start (user
// scripts are exempt from the page's content-security policy). It posts {cmd, args} to a
// script-message handler with reply; args reach the handler as JSON text written here, so it is
// always well-formed, and cmd as UTF-8; an unpaired surrogate in any string of either reads as
// U+FFFD (see surrogate_escapes.h). The reply resolves the page's promise with the result's JSON
// text, or rejects it with the error text unchanged. Calls are queued and handed to the command
// handler on the main thread one at a time: the next starts only after the current one has
// answered, even if a command answered late or something spun a nested main loop.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <string>

#include "shell/application.h"

namespace tavel::shell {

// Lives as long as the page's view. Main thread only (answers may come from any thread).
class CommandBridge {
 public:
  explicit CommandBridge(CommandHandler handler);
  CommandBridge(const CommandBridge&) = delete;
  CommandBridge& operator=(const CommandBridge&) = delete;

  // Installs the user script and the message handler on the view's content manager.
  void attach(WebKitUserContentManager* content_manager, WebKitWebView* view);

 private:
  struct Call {
    std::string name;
    std::string args_json;
    WebKitScriptMessageReply* reply;  // owned reference
    JSCContext* context;              // owned reference; the result string is made in it
  };

  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void receive(JSCValue* message, WebKitScriptMessageReply* reply);
  void start_next();
  void finish(WebKitScriptMessageReply* reply, JSCContext* context, Responder::Answer answer);

  CommandHandler handler_;
  WebKitWebView* view_ = nullptr;
  std::deque<Call> pending_;
  bool busy_ = false;
};

}  // namespace tavel::shell
