#pragma once

namespace tintorel {

// Names the running program "tintorel" (its settings folders and window class follow the
// name). No display name is set: the window system would append one to every caption, and
// each window's caption is exactly its own.
void NameApplication();

}  // namespace tintorel
