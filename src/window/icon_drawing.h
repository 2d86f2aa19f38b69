#pragma once
// Her icon: a square around her head in the idle movie's first frame, on transparency. The
// launcher's icons (packaging/make_icon.cpp) and her window's icon are both drawn by it.

#include <QImage>

// The icon theme's usual sizes, at which the launcher's icons are made and, up to 128, her
// window's.
inline constexpr int iconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The icon at side x side pixels, premultiplied ARGB; a null image when the frame paints nothing.
QImage drawIcon(const QImage &frame, int side);
