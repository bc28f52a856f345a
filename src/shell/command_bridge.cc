/*
 * Receives the page's command messages, accepts them only while the view shows the application's
 * own origin, and pulls a UTF-8 command name and JSON argument text out of each before queuing it.
 * start_next hands the front call to the handler with a Responder. The Responder's answer may come
 * from any thread and is brought back to the main thread, where finish replies to the page and
 * releases the reply and context references taken in receive. finish then clears busy_ and posts
 * the next start to the main loop, so a call waits in pending_ while another is with the handler.
 */
#include "shell/command_bridge.h"

#include <optional>
#include <string_view>
#include <utility>

#include "shell/main_thread.h"
#include "shell/page_scheme.h"
#include "shell/surrogate_escapes.h"

namespace tavel::embedded {
extern const std::string_view bridge_script;
}

namespace tavel::shell {
namespace {

// The name the page's script posts to; attach also uses it as the detail of the signal it
// connects, so only messages sent to this handler arrive here.
constexpr char kHandlerName[] = "tavel";

// The JSON text of `value`, every string in it well-formed (see surrogate_escapes.h); nothing
// when the value has no JSON form (a function, a BigInt, a cycle).
std::optional<std::string> json_text(JSCValue* value) {
  // A null result means the value has no JSON form; otherwise the text is repaired, copied into
  // the returned string, and freed.
  char* json = jsc_value_to_json(value, 0);
  if (json == nullptr) return std::nullopt;
  std::string text = replace_unpaired_surrogate_escapes(json);
  g_free(json);
  return text;
}

std::optional<std::string> json_property(JSCValue* object, const char* name) {
  // The property comes back as a new reference, released once its JSON text is taken.
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> text = json_text(value);
  g_object_unref(value);
  return text;
}

// A string property as UTF-8, read back from its repaired JSON text so that an unpaired surrogate
// reads as U+FFFD (a direct conversion would stop there) and a zero character stays.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  // A cmd that is not a string, such as a number or an absent property, leaves the result empty,
  // and receive then rejects the message.
  if (jsc_value_is_string(value)) {
    if (const auto json = json_text(value)) {
      JSCValue* repaired = jsc_value_new_from_json(jsc_value_get_context(value), json->c_str());
      // The bytes carry an explicit size, so a zero character inside the string is kept rather
      // than ending the text as a C string would.
      GBytes* bytes = jsc_value_to_string_as_bytes(repaired);
      if (bytes != nullptr) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // The empty-data guard lets an empty string come out as an empty std::string.
        text.emplace(data == nullptr ? "" : data, size);
        g_bytes_unref(bytes);
      }
      g_object_unref(repaired);
    }
  }
  g_object_unref(value);
  return text;
}

void reject(WebKitScriptMessageReply* reply, const std::string& message) {
  webkit_script_message_reply_return_error_message(reply, message.c_str());
}

}  // namespace

CommandBridge::CommandBridge(CommandHandler handler) : handler_(std::move(handler)) {}

// The view is kept so that receive can check the page's current address on every message.
void CommandBridge::attach(WebKitUserContentManager* content_manager, WebKitWebView* view) {
  view_ = view;
  // A string_view need not end in a zero character, so it is copied to get one for c_str.
  const std::string source(embedded::bridge_script);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_manager, script);
  webkit_user_script_unref(script);

  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager,
                                                                         kHandlerName, nullptr);
  // `this` is the signal's user data, so the bridge must stay alive while the content manager can
  // still emit the signal.
  g_signal_connect(content_manager,
                   (std::string("script-message-with-reply-received::") + kHandlerName).c_str(),
                   G_CALLBACK(on_message), this);
}

gboolean CommandBridge::on_message(WebKitUserContentManager*, JSCValue* message,
                                   WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<CommandBridge*>(self)->receive(message, reply);
  // Returning TRUE tells WebKit the reply is taken care of; it is answered later, through the
  // reference kept in the queued call.
  return TRUE;
}

void CommandBridge::receive(JSCValue* message, WebKitScriptMessageReply* reply) {
  // Only the application's own page reaches the commands.
  const char* uri = webkit_web_view_get_uri(view_);
  if (uri == nullptr || !is_page_uri(uri)) {
    reject(reply, "page non autorisée");
    return;
  }
  std::optional<std::string> name;
  std::optional<std::string> args_json;
  // A message that is not an object, such as a bare string or null, leaves both parts empty.
  if (jsc_value_is_object(message)) {
    name = string_property(message, "cmd");
    args_json = json_property(message, "args");
  }
  // A message with either part missing, or with no JSON form, is refused at once and never queued.
  if (!name || !args_json) {
    reject(reply, "message de commande invalide");
    return;
  }
  // Own references to the reply and the context are taken because the answer may come after this
  // signal handler returns; finish releases both.
  pending_.push_back({std::move(*name), std::move(*args_json),
                      webkit_script_message_reply_ref(reply),
                      JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))});
  // While a call is with the handler, this one waits; the start posted by finish picks it up.
  if (!busy_) start_next();
}

void CommandBridge::start_next() {
  if (pending_.empty()) return;
  busy_ = true;
  // The call is taken off the queue before the handler runs, so a message received during the
  // handler is queued behind it.
  Call call = std::move(pending_.front());
  pending_.pop_front();
  Responder responder(
      call.name, [this, reply = call.reply, context = call.context](Responder::Answer answer) {
        if (on_main_thread()) {
          finish(reply, context, std::move(answer));
          return;
        }
        post_to_main_thread([this, reply, context, answer = std::move(answer)]() mutable {
          finish(reply, context, std::move(answer));
        });
      });
  // call.name is moved only here, after the Responder has been built from it.
  if (handler_) handler_(std::move(call.name), std::move(call.args_json), std::move(responder));
}

void CommandBridge::finish(WebKitScriptMessageReply* reply, JSCContext* context,
                           Responder::Answer answer) {
  // A successful result's JSON text is handed to the page as a JS string; a failure's text becomes
  // the rejection message unchanged.
  if (answer.ok) {
    JSCValue* value = jsc_value_new_string(context, answer.text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  } else {
    reject(reply, answer.text);
  }
  webkit_script_message_reply_unref(reply);
  g_object_unref(context);
  // A handler that answered at once would otherwise re-enter start_next from inside its own call,
  // and the stack would deepen with each queued call.
  busy_ = false;
  // The next call starts from the loop, not from inside this answer.
  post_to_main_thread([this] {
    // A call received before this task runs may already have started, so the check keeps a second
    // call from starting alongside it.
    if (!busy_) start_next();
  });
}

}  // namespace tavel::shell
