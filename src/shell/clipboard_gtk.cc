#include "shell/clipboard_gtk.h"

#include <gtk/gtk.h>

#include <future>
#include <optional>
#include <string_view>

#include "shell/fault.h"
#include "shell/main_thread.h"
#include "tavel/wiped_string.h"

namespace tavel::shell {
namespace {

// The data is the text GTK hands out while the application owns the clipboard; wiped when it
// lets go, since a copied answer may hold original values.
void provide_text(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
  const WipedString& text = *static_cast<const WipedString*>(data);
  // An empty WipedString has no buffer; GTK wants a string even for no bytes.
  gtk_selection_data_set_text(selection, text.empty() ? "" : text.data(),
                              static_cast<gint>(text.size()));
}

void release_text(GtkClipboard*, gpointer data) { delete static_cast<WipedString*>(data); }

// The UTF-8 text target's bytes exactly as the owner offers them. GTK's own text request is not
// used: it turns "\r\n" and "\r" into "\n" and stops at a zero byte, so a copied text holding
// them would never compare equal to itself again and would never be cleared.
void receive_utf8_bytes(GtkClipboard*, GtkSelectionData* selection, gpointer data) {
  auto* answer = static_cast<std::promise<std::optional<std::string>>*>(data);
  const gint length = gtk_selection_data_get_length(selection);
  if (length < 0 ||
      gtk_selection_data_get_data_type(selection) != gdk_atom_intern_static_string("UTF8_STRING")) {
    answer->set_value(std::nullopt);
    return;
  }
  const auto* bytes = reinterpret_cast<const char*>(gtk_selection_data_get_data(selection));
  answer->set_value(length == 0 ? std::string()
                                : std::string(bytes, static_cast<std::size_t>(length)));
}

// Main thread.
bool take_clipboard(std::string_view text) {
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(list, 0);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  auto* owned = new WipedString(text);
  const bool taken =
      gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), targets,
                                  static_cast<guint>(count), provide_text, release_text, owned);
  if (!taken) delete owned;  // GTK keeps the data only when it took the clipboard
  gtk_target_table_free(targets, count);
  gtk_target_list_unref(list);
  return taken;
}

class GtkClipboardService final : public ClipboardService {
 public:
  Result<Unit, std::string> write_text(std::string_view text) override {
    return write_gtk_clipboard(text);
  }

  Result<std::string, std::string> read_text() override { return read_gtk_clipboard(); }

  // Owning the clipboard with an empty text, rather than leaving it without an owner: a desktop
  // clipboard manager would put the last text back on an unowned clipboard.
  Result<Unit, std::string> clear() override { return write_gtk_clipboard({}); }
};

}  // namespace

std::unique_ptr<ClipboardService> gtk_clipboard() {
  return std::make_unique<GtkClipboardService>();
}

Result<Unit, std::string> write_gtk_clipboard(std::string_view text) {
  bool taken = false;
  run_on_main_thread([&] { taken = take_clipboard(text); });
  if (!taken) return fail(std::string("le presse-papier n'a pas pu être pris"));
  return Unit{};
}

Result<std::string, std::string> read_gtk_clipboard() {
  if (on_main_thread()) fatal("clipboard read on the main thread");
  std::promise<std::optional<std::string>> answer;
  post_to_main_thread([&answer] {
    gtk_clipboard_request_contents(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
                                   gdk_atom_intern_static_string("UTF8_STRING"), receive_utf8_bytes,
                                   &answer);
  });
  auto text = answer.get_future().get();
  if (!text) return fail(std::string("le presse-papier ne contient pas de texte"));
  return std::move(*text);
}

}  // namespace tavel::shell
