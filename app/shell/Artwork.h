#pragma once

// The program's own pictures, painted here rather than shipped: the program icon, the
// splash picture, and the hand pointer that the build writes beside the program as
// HAND-M.CUR.

#include <QIcon>
#include <QImage>
#include <QPoint>

namespace bramblecast {

// Two databases with the arrows of a transfer between them, `size` pixels square.
QImage ProgramIconImage(int size);
QIcon ProgramIcon();

// The splash picture that the build writes into the Splash folder beside the program:
// the icon and the program's name on a band, white below for the check box.
QImage SplashPictureImage();

// A 32 x 32 pointing hand; its hot spot is the tip of the index finger.
QImage HandPointerImage();
inline constexpr QPoint kHandPointerHotSpot{11, 1};

}  // namespace bramblecast
