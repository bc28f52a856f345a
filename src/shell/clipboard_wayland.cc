// Why not GTK's clipboard alone: a Wayland compositor takes a new selection only with a serial
// newer than the current selection's, and some only from the client holding the keyboard focus;
// it refuses without a word (weston; mutter by its code). GTK sets the selection with the serial
// of its last input event and, refused or not, believes it owns the clipboard and answers the
// application's own reads from its copy. A clearing made after a delay with no input since the
// copy was therefore ignored while it seemed to succeed, and the compositor kept the text. GTK
// also ends the process when asked to copy on a display without a seat.
//
// So the text copied is a data source of this clipboard's own, on GTK's connection with an event
// queue of its own, dispatched from the main loop. The compositor sends `cancelled` to a source
// when another selection takes its place, or when it refuses it; but it ignores, without a word
// and without cancelling anything, a selection whose serial is not newer than the current
// selection's. So every selection request of ours, copy or clear, carries a serial newer than
// all the ones before it. Then the selection, when it is ours, carries the newest of them, a
// copy takes its place for sure, and a source of ours not cancelled is the compositor's own word
// that the clipboard holds that text: reads of our own text answer from it. (Not covered:
// another program's selection made with a serial newer than our latest input, which it can only
// get from input in its own window; the user's next key or click in ours gives a newer one.)
// - A copy sets its source through a data device made for that one request, with the latest
//   input serial, and waits for the compositor's answer (one round trip); a source cancelled at
//   once was refused. A copy with no serial newer than our latest request (no input since the
//   previous copy, or since a clear tried to take) is not sent: it answers that it cannot be
//   made until the user's next key or click, unless our own source already hands out that very
//   text, which is then on the clipboard already. Only a window with the keyboard focus
//   copies: mutter takes no selection from another client, and, asked for a second data device
//   while the client is not focused, silently cuts GTK's own device off from every later
//   selection (pasting into the page would stop working). The device is released at once:
//   weston sends drag-and-drop events to a client's newest device only, which must stay GTK's.
// - A clear first withholds the text: from then on its source hands out nothing to any program
//   that pastes, so the text is gone for everyone when the delay ends, even while the compositor
//   cannot take the change yet. Then GTK's clipboard takes the selection with an empty text (GTK
//   holds the serial of the latest input event), and a round trip later the clear has taken if
//   and only if the compositor cancelled our source. When no input event came since the copy, no
//   serial can be newer than the copy's own, so the clear stays pending: each later input or
//   focus event (a key, a click, the pointer leaving, the focus going to another window) tries
//   again, until the source is cancelled. A refusal leaves our source in place, withheld, so the
//   text never comes back. Whatever else takes the source's place first (another program's copy,
//   a new copy of ours after the user's next input) ends the pending clear, and stays. The
//   compositor's own copy of the text, which it puts back should the application end while the
//   clear is pending (weston, mutter), goes only with that replacement.
#include "shell/clipboard_wayland.h"

#include <gdk/gdkwayland.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "shell/clipboard_gtk.h"
#include "shell/clipboard_wayland_input.h"
#include "shell/fault.h"
#include "shell/main_thread.h"
#include "tavel/wiped_string.h"

namespace tavel::shell {
namespace {

constexpr std::string_view kNoClipboard = "l'affichage Wayland n'offre pas de presse-papier";
constexpr std::string_view kNoSeat = "l'affichage Wayland n'a ni clavier ni pointeur (aucun siège)";
constexpr std::string_view kRefused = "le compositeur Wayland a refusé la copie";
constexpr std::string_view kNoInputSince =
    "le compositeur Wayland n'accepte une nouvelle copie qu'après une touche ou un clic dans la "
    "fenêtre";
constexpr std::string_view kNotFocused = "la fenêtre de Tessavel n'a pas le focus du clavier";
constexpr std::string_view kDisconnected = "la connexion à l'affichage Wayland est rompue";

// The text types desktop programs ask for; the first is the one compositors keep a copy of.
constexpr const char* kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
                                      "TEXT", "STRING"};

constexpr std::uint32_t kDataDeviceVersion = 3;

bool is_text_type(std::string_view type) {
  return std::find(std::begin(kTextTypes), std::end(kTextTypes), type) != std::end(kTextTypes);
}

// Writes `text` into another program's pipe on a thread of its own: the reader may be this very
// process (GTK reading for the page), which the main thread must go on serving meanwhile.
void send_text(std::shared_ptr<const WipedString> text, int fd) {
  try {
    std::thread([text = std::move(text), fd] {
      // A reader that leaves early only ends this write.
      sigset_t pipe_signal;
      sigemptyset(&pipe_signal);
      sigaddset(&pipe_signal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
      std::string_view rest = text->view();
      while (!rest.empty()) {
        const ssize_t written = write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(written));
      }
      close(fd);
    }).detach();
  } catch (const std::system_error&) {
    close(fd);
  }
}

class WaylandSelection;

// One text this application offers as the selection.
struct Source {
  WaylandSelection* owner = nullptr;
  wl_data_source* proxy = nullptr;
  std::shared_ptr<const WipedString> text;
  bool withheld = false;   // due to be cleared: hands out nothing more
  bool cancelled = false;  // replaced by another selection, or refused

  ~Source() {
    if (proxy != nullptr) wl_data_source_destroy(proxy);
  }
};

// A data device made for one request, with the offers the compositor sends it meanwhile.
struct TransientDevice {
  wl_data_device* device = nullptr;
  std::vector<wl_data_offer*> offers;
};

// A clear sent and not yet answered.
struct Attempt {
  std::shared_ptr<Source> target;  // the source that held the text
  wl_callback* answered = nullptr;
};

// The selection as this application sets it. Main thread only.
class WaylandSelection {
 public:
  explicit WaylandSelection(GdkDisplay* display);

  // Whether the clipboard can be reached now; a seat that came after the start is taken up.
  Result<Unit, std::string> usable();
  Result<Unit, std::string> write(std::string_view text);
  std::optional<std::string> own_text() const;
  void clear();

 private:
  friend struct WaylandEvents;

  void find_seat();
  bool holds(std::string_view text) const;
  bool newer_than_our_requests(std::uint32_t serial) const;
  void requested(std::uint32_t serial);
  std::shared_ptr<Source> offer(std::string_view text);
  void release(TransientDevice& transient);
  void forget(Source& source);
  void schedule_retry();
  void retry_clear();
  void clear_answered();
  void dispatch();

  GdkDisplay* gdk_display_ = nullptr;
  wl_display* display_ = nullptr;
  wl_event_queue* queue_ = nullptr;
  wl_display* display_on_queue_ = nullptr;  // sync requests answered on our queue
  wl_data_device_manager* manager_ = nullptr;
  std::uint32_t manager_version_ = 0;
  wl_seat* seat_ = nullptr;  // GTK's seat, with our queue for the objects made from it
  std::unique_ptr<WaylandInput> input_;

  // Every source not cancelled yet, kept alive: destroying one that may still be the selection
  // would have the compositor put its own copy of the text back.
  std::vector<std::shared_ptr<Source>> sources_;
  std::shared_ptr<Source> current_;    // ours, and the selection as far as we know
  std::shared_ptr<Source> displaced_;  // the text a pending clear must take off
  // The serial of our latest selection request, copy or clear, whatever became of it.
  std::optional<std::uint32_t> last_request_serial_;
  std::unique_ptr<Attempt> attempt_;
  bool retry_scheduled_ = false;
};

// The listeners name every event of the interfaces as this build knows them: libwayland calls
// each slot without checking it. The size checks stop the build when a newer header adds an
// event.
struct WaylandEvents {
  static constexpr wl_registry_listener kRegistry = {
      .global =
          [](void* data, wl_registry* registry, uint32_t name, const char* interface,
             uint32_t version) {
            auto& self = *static_cast<WaylandSelection*>(data);
            if (self.manager_ != nullptr ||
                std::string_view(interface) != wl_data_device_manager_interface.name) {
              return;
            }
            self.manager_version_ = std::min(version, kDataDeviceVersion);
            self.manager_ = static_cast<wl_data_device_manager*>(wl_registry_bind(
                registry, name, &wl_data_device_manager_interface, self.manager_version_));
          },
      .global_remove = [](void*, wl_registry*, uint32_t) {},
  };
  static_assert(sizeof(wl_registry_listener) == 2 * sizeof(void (*)()));

  static constexpr wl_data_source_listener kSource = {
      .target = [](void*, wl_data_source*, const char*) {},
      .send =
          [](void* data, wl_data_source*, const char* type, int32_t fd) {
            auto& source = *static_cast<Source*>(data);
            if (is_text_type(type) && !source.withheld && !source.text->empty()) {
              send_text(source.text, fd);
            } else {
              close(fd);
            }
          },
      .cancelled =
          [](void* data, wl_data_source*) {
            auto& source = *static_cast<Source*>(data);
            source.owner->forget(source);
          },
      .dnd_drop_performed = [](void*, wl_data_source*) {},
      .dnd_finished = [](void*, wl_data_source*) {},
      .action = [](void*, wl_data_source*, uint32_t) {},
  };
  static_assert(sizeof(wl_data_source_listener) == 6 * sizeof(void (*)()));

  // Offers are only collected, to be destroyed with the device: the copy reads nothing back.
  static constexpr wl_data_device_listener kDevice = {
      .data_offer =
          [](void* data, wl_data_device*, wl_data_offer* offer) {
            static_cast<TransientDevice*>(data)->offers.push_back(offer);
          },
      .enter = [](void*, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t,
                  wl_data_offer*) {},
      .leave = [](void*, wl_data_device*) {},
      .motion = [](void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {},
      .drop = [](void*, wl_data_device*) {},
      .selection = [](void*, wl_data_device*, wl_data_offer*) {},
  };
  static_assert(sizeof(wl_data_device_listener) == 6 * sizeof(void (*)()));

  static constexpr wl_callback_listener kClearAnswered = {
      .done = [](void* data, wl_callback*,
                 uint32_t) { static_cast<WaylandSelection*>(data)->clear_answered(); },
  };
  static_assert(sizeof(wl_callback_listener) == 1 * sizeof(void (*)()));

  // Dispatches our queue whenever the main loop is about to wait: GTK reads the connection
  // and leaves our events queued, and every read is followed by another loop iteration.
  struct QueueSource {
    GSource base;
    WaylandSelection* owner;
  };
  static constexpr GSourceFuncs kQueueSource = {
      .prepare = [](GSource* source, gint* timeout) -> gboolean {
        *timeout = -1;
        reinterpret_cast<QueueSource*>(source)->owner->dispatch();
        return FALSE;
      },
      .check = [](GSource*) -> gboolean { return FALSE; },
      .dispatch = [](GSource*, GSourceFunc, gpointer) -> gboolean { return G_SOURCE_CONTINUE; },
      .finalize = nullptr,
      .closure_callback = nullptr,
      .closure_marshal = nullptr,
  };
};

template <typename T>
T* on_queue(T* proxy, wl_event_queue* queue) {
  auto* wrapper = static_cast<T*>(wl_proxy_create_wrapper(proxy));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
  return wrapper;
}

WaylandSelection::WaylandSelection(GdkDisplay* display)
    : gdk_display_(display),
      display_(gdk_wayland_display_get_wl_display(display)),
      queue_(wl_display_create_queue(display_)),
      display_on_queue_(on_queue(display_, queue_)) {
  wl_registry* registry = wl_display_get_registry(display_on_queue_);
  wl_registry_add_listener(registry, &WaylandEvents::kRegistry, this);
  wl_display_roundtrip_queue(display_, queue_);
  wl_registry_destroy(registry);

  find_seat();

  GSource* source = g_source_new(const_cast<GSourceFuncs*>(&WaylandEvents::kQueueSource),
                                 sizeof(WaylandEvents::QueueSource));
  reinterpret_cast<WaylandEvents::QueueSource*>(source)->owner = this;
  g_source_attach(source, nullptr);
  g_source_unref(source);  // the main context keeps it for the life of the process
  dispatch();
}

void WaylandSelection::dispatch() {
  wl_display_dispatch_queue_pending(display_, queue_);
  wl_display_flush(display_);
}

// GTK 3 has no seat when the compositor offers none (weston's headless backend); GTK's own
// clipboard then ends the process on a copy.
void WaylandSelection::find_seat() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_);
  if (seat == nullptr) return;
  seat_ = on_queue(gdk_wayland_seat_get_wl_seat(seat), queue_);
  const GdkSeatCapabilities devices = gdk_seat_get_capabilities(seat);
  input_ = std::make_unique<WaylandInput>(seat_, devices & GDK_SEAT_CAPABILITY_KEYBOARD,
                                          devices & GDK_SEAT_CAPABILITY_POINTER,
                                          [this] { schedule_retry(); });
}

Result<Unit, std::string> WaylandSelection::usable() {
  if (wl_display_get_error(display_) != 0) return fail(std::string(kDisconnected));
  if (manager_ == nullptr) return fail(std::string(kNoClipboard));
  if (seat_ == nullptr) find_seat();
  if (seat_ == nullptr) return fail(std::string(kNoSeat));
  return Unit{};
}

std::shared_ptr<Source> WaylandSelection::offer(std::string_view text) {
  auto source = std::make_shared<Source>();
  source->owner = this;
  source->text = std::make_shared<const WipedString>(text);
  source->proxy = wl_data_device_manager_create_data_source(manager_);
  wl_data_source_add_listener(source->proxy, &WaylandEvents::kSource, source.get());
  for (const char* type : kTextTypes) wl_data_source_offer(source->proxy, type);
  sources_.push_back(source);
  return source;
}

void WaylandSelection::release(TransientDevice& transient) {
  for (wl_data_offer* offer : transient.offers) wl_data_offer_destroy(offer);
  transient.offers.clear();
  if (manager_version_ >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION) {
    wl_data_device_release(transient.device);
  } else {
    wl_data_device_destroy(transient.device);
  }
}

// The source is no longer the selection, or never will be: it answers nothing more.
void WaylandSelection::forget(Source& source) {
  source.cancelled = true;
  wl_data_source_destroy(source.proxy);
  source.proxy = nullptr;
  if (current_.get() == &source) current_.reset();
  if (displaced_.get() == &source) displaced_.reset();
  std::erase_if(sources_, [&](const auto& known) { return known.get() == &source; });
}

// Whether our own source that is the selection hands out exactly `text`.
bool WaylandSelection::holds(std::string_view text) const {
  return current_ != nullptr && !current_->withheld && current_->text->view() == text;
}

bool WaylandSelection::newer_than_our_requests(std::uint32_t serial) const {
  return !last_request_serial_ || serial_after(serial, *last_request_serial_);
}

void WaylandSelection::requested(std::uint32_t serial) {
  if (newer_than_our_requests(serial)) last_request_serial_ = serial;
}

Result<Unit, std::string> WaylandSelection::write(std::string_view text) {
  if (auto ready = usable(); !ready) return ready;
  dispatch();  // input and cancellations that arrived since the main loop last looked
  if (!input_->focused()) return fail(std::string(kNotFocused));
  const std::uint32_t serial = input_->serial();
  if (!newer_than_our_requests(serial)) {
    if (holds(text)) return Unit{};
    return fail(std::string(kNoInputSince));
  }
  const auto source = offer(text);
  TransientDevice transient;
  transient.device = wl_data_device_manager_get_data_device(manager_, seat_);
  wl_data_device_add_listener(transient.device, &WaylandEvents::kDevice, &transient);
  wl_data_device_set_selection(transient.device, source->proxy, serial);
  requested(serial);
  const int answered = wl_display_roundtrip_queue(display_, queue_);
  release(transient);
  if (answered < 0) return fail(std::string(kDisconnected));
  if (source->cancelled) return fail(std::string(kRefused));
  current_ = source;
  displaced_.reset();  // this copy took the place of whatever a pending clear was after
  return Unit{};
}

std::optional<std::string> WaylandSelection::own_text() const {
  if (current_ == nullptr) return std::nullopt;
  return current_->withheld ? std::string() : current_->text->str();
}

void WaylandSelection::clear() {
  dispatch();  // GTK sets the selection with the serial of the latest input it has seen
  if (current_ == nullptr) {
    // GTK's text, or another program's equal to ours: take the clipboard with an empty text.
    if (write_gtk_clipboard(std::string())) requested(input_->serial());
    return;
  }
  displaced_ = current_;
  displaced_->withheld = true;
  retry_clear();
}

// Input events arrive while our queue is dispatched, in the middle of a main-loop iteration:
// the retry, which calls into GTK, waits for the loop's next turn.
void WaylandSelection::schedule_retry() {
  if (displaced_ == nullptr || retry_scheduled_) return;
  retry_scheduled_ = true;
  post_to_main_thread([this] {
    retry_scheduled_ = false;
    retry_clear();
  });
}

// GTK sets the selection with the serial of the latest input event it has seen; once our queue
// is dispatched, ours is as new, and is the one kept as the request's.
void WaylandSelection::retry_clear() {
  dispatch();
  if (displaced_ == nullptr || attempt_ != nullptr) return;
  const std::uint32_t serial = input_->serial();
  if (!newer_than_our_requests(serial)) return;  // the compositor would ignore it
  if (!write_gtk_clipboard(std::string())) return;
  requested(serial);
  attempt_ = std::make_unique<Attempt>();
  attempt_->target = displaced_;
  attempt_->answered = wl_display_sync(display_on_queue_);
  wl_callback_add_listener(attempt_->answered, &WaylandEvents::kClearAnswered, this);
  wl_display_flush(display_);
}

// The compositor has dealt with the clear; the source that held the text tells whether it took.
void WaylandSelection::clear_answered() {
  const std::unique_ptr<Attempt> attempt = std::move(attempt_);
  wl_callback_destroy(attempt->answered);
  if (!attempt->target->cancelled) schedule_retry();  // an event may have come meanwhile
}

// Every call hops to the main thread, where the selection lives.
class WaylandClipboardService final : public ClipboardService {
 public:
  explicit WaylandClipboardService(GdkDisplay* display) : selection_(display) {}

  Result<Unit, std::string> write_text(std::string_view text) override {
    std::optional<Result<Unit, std::string>> written;
    run_on_main_thread([&] { written = selection_.write(text); });
    return std::move(*written);
  }

  Result<std::string, std::string> read_text() override {
    if (on_main_thread()) fatal("clipboard read on the main thread");
    std::optional<Result<Unit, std::string>> ready;
    std::optional<std::string> own;
    run_on_main_thread([&] {
      ready = selection_.usable();
      if (*ready) own = selection_.own_text();
    });
    if (!*ready) return fail(std::move(ready->error()));
    if (own) return std::move(*own);
    return read_gtk_clipboard();  // another program's text, as GTK was last shown it
  }

  Result<Unit, std::string> clear() override {
    std::optional<Result<Unit, std::string>> ready;
    run_on_main_thread([&] {
      ready = selection_.usable();
      if (*ready) selection_.clear();
    });
    return std::move(*ready);
  }

 private:
  WaylandSelection selection_;
};

}  // namespace

std::unique_ptr<ClipboardService> wayland_clipboard(GdkDisplay* display) {
  if (!GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
  return std::make_unique<WaylandClipboardService>(display);
}

}  // namespace tavel::shell
