#pragma once

namespace vorel::test
{
/** A desktop's window manager creates the window-state atoms (WM_STATE, _NET_WM_STATE, ...).
    A bare X server has none of them, and JUCE's windowing asks for them without creating them,
    then hands the missing atom to the server, which ends the program with BadAtom. This creates
    them on the server the display variable names, and keeps a connection open so the server does
    not reset and forget them. Returns false when no display can be opened. */
bool createWindowManagerAtoms();
} // namespace vorel::test

namespace vorel::test
{
/** The share (0..1) of the pixels of a screen area that are not black: how much of it something
    drew into. Negative when it cannot be read. */
double drawnShareOfScreenArea(int x, int y, int width, int height);
} // namespace vorel::test
