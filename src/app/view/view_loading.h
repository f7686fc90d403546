// The viewer on a display that opens late (the window): the recording is loaded on a thread of
// its own beside the display's loop; when that takes longer than progressAfter(), the display
// opens and shows how far the index is built until the view is there.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/view/canvas.h"
#include "platform/host.h"

namespace app::view {

// What the display shows while the recording loads: `text` (CP437; none when empty) in the
// middle of a blank picture and a bar under it, filled by `part` (0 ... 1; no bar when negative).
void drawLoading(Canvas& c, std::string_view text, double part);

// Loads the recordings `names` with their look (as openRecordings does, its messages on standard
// error) while `host` waits; `openHost` opens it (false with the message, one line, for a display
// that does not open). When the loading takes longer than progressAfter(), the host is opened
// and shows the index's progress (drawLoading) until the view is there; the viewer's keys that
// end it (q, Esc, Alt-X) and the host's own end (a closed window: 0, a stop signal: 128 + the
// signal) end the program meanwhile, the loading given up without a half-made index. Then the
// view runs on the host (runView). Returns the exit status.
int viewWhileLoading(platform::Host& host, const std::function<bool(std::string&)>& openHost,
                     const std::vector<std::string>& names, const std::string& optionsPath);

}  // namespace app::view
