#pragma once

namespace vorel::cli
{
/** Makes sure the X server has the window-manager atoms (WM_PROTOCOLS, WM_STATE, _NET_WM_STATE,
    ...) before JUCE's windowing first connects. A desktop's window manager creates them; a bare
    virtual server (xvfb-run) has none, and JUCE, which looks them up without creating them, then
    hands the server a null atom when it opens a window, and the server ends the program with
    BadAtom. Opens a connection of its own through the system's X library (loaded at run time, as
    JUCE loads it), creates the atoms and keeps the connection open so that the server does not
    reset and forget them. False when there is no display or no X library. */
bool createWindowManagerAtoms();
} // namespace vorel::cli
