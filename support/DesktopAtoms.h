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

namespace vorel::test
{
/** Moves the real pointer to a screen point and presses and releases a mouse button there (1 left,
    3 right) through the XTest extension, as a user's mouse would: the X server sends the events
    to whichever window (of whichever program or library) lies under the point. False when there
    is no display or no XTest. */
bool clickOnScreen(int x, int y, unsigned button);
} // namespace vorel::test
