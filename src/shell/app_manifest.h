// The application's fixed description handed to the shell when it is built: identity, the one
// window, the page's content-security policy, the page itself (compressed in memory) and the
// grants of the shell's own service commands. Every value is a constant of the program.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tavel::shell {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // empty: none
  std::string build_metadata;  // empty: none
};

// The one window. Sizes are logical pixels. What has no field here is the shell's fixed
// behaviour: an ordinary resizable, decorated, closable window in the task bar, shown and focused
// on creation, no maximum size, no fixed position, no menu or tray, the webview's own zoom and
// drag-and-drop handling (the shell binds no zoom key and intercepts no drop), the webview's
// default data store, background and user agent, light or dark after the desktop's preference.
struct WindowSpec {
  std::string label;  // how the application finds the window again
  std::string url;    // a page of the application, relative to its own origin
  std::string title;
  double width = 0;
  double height = 0;
  double min_width = 0;
  double min_height = 0;
  bool center = false;
};

// One page file, Brotli-compressed (RFC 7932) at build time; the bytes live in static storage.
struct PageAsset {
  std::string path;  // absolute, as the page refers to it: "/index.html"
  std::string_view brotli;
  std::size_t decoded_size = 0;
};

struct AssetTable {
  std::map<std::string, PageAsset, std::less<>> assets;  // by path, exact match
  // Policy hashes in the CSP hash-source form ('sha256-…'): those of the scripts the shell
  // itself places in every page, and those of each document's own inline scripts.
  std::vector<std::string> global_script_hashes;
  std::map<std::string, std::vector<std::string>, std::less<>> page_script_hashes;
};

// Allows one command of one of the shell's own services, only for windows whose label matches
// `window_pattern` (an exact label; no wildcard) and only for content the application serves.
struct CommandGrant {
  std::string service;
  std::string command;
  std::string window_pattern;
};

struct AppManifest {
  std::string product_name;
  SemanticVersion version;
  std::string identifier;  // reverse-domain name; also the settings directory's name
  std::string description;
  std::string package_name;
  std::string authors;
  std::vector<WindowSpec> windows;
  std::string csp;
  AssetTable assets;
  std::string_view window_icon;  // 32 × 32 RGBA, rows top to bottom, 4096 bytes
  std::vector<CommandGrant> command_grants;
};

inline constexpr int kWindowIconSize = 32;

}  // namespace tavel::shell
