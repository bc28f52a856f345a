// Light or dark after the desktop's preference. The desktop settings portal is asked over D-Bus
// for org.freedesktop.appearance color-scheme and watched for changes; its answer sets GTK's
// prefer-dark setting, which the webview follows for the page's prefers-color-scheme. Where no
// portal answers (or it states no preference) the GTK theme decides, as it would alone.
#pragma once

namespace tavel::shell {

// Starts reading and watching the preference; answers arrive through the main loop. Main thread.
void follow_desktop_color_scheme();

}  // namespace tavel::shell
