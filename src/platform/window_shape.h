#pragma once

#include <QRegion>

#include <memory>

class QWidget;

// Gives a top-level window a shape: the mouse reaches it only inside the region, and where no
// compositor draws it, only the region shows. Windows does this by itself for a window with
// per-pixel transparency; X11 needs to be told.
namespace windowshape {

// True where the window system needs the shape to let clicks through clear pixels.
bool isNeeded();

// True where the shape is also what shows (no compositor hides the clear pixels), so it must
// follow the painted pixels exactly; false where it only says where the mouse lands.
bool needsExactShape();

// What becomes of the parts of the window a new shape shows that the one before hid, where the
// shape is what shows. Left to themselves they are exposed: the window system asks for them and
// the window copies them to the screen again. A window that has already asked to repaint them
// (a movie's next frame repaints every pixel that changed, and a pixel that became visible did)
// can say so, and the window system does not ask: one copy to the screen a frame instead of two.
enum class Uncovered { Exposed, AlreadyRepainting };

// When a new shape reaches the window system: at once, or, for a shape set while the window
// paints, with the pixels it paints, so that the window system wakes once for both instead of
// twice. Kept back for the paint, it still goes out before the event loop next waits should the
// paint put nothing on screen.
enum class Sending { AtOnce, WithThePaint };

// Shapes a top-level window; the region is in the window's own coordinates. False, changing
// nothing, while the window has no native window yet.
bool apply(QWidget *window, const QRegion &shape, Uncovered uncovered = Uncovered::Exposed,
           Sending sending = Sending::AtOnce);

// A shape made once into what the window system keeps (on X11 a bitmap of the server's), for a
// window whose shape keeps coming back to the same few regions (the frames of a movie): applied
// again, it is neither converted nor sent again, which for a dithered outline of tens of
// thousands of rectangles is most of the cost.
class PreparedShape
{
public:
    PreparedShape() = default;
    PreparedShape(const QWidget *window, const QRegion &shape);
    bool isNull() const { return !data; }

    struct Data; // what the backend keeps
    std::shared_ptr<const Data> data;
};

// As apply above, with a shape prepared for this window.
bool apply(QWidget *window, const PreparedShape &shape, Uncovered uncovered = Uncovered::Exposed,
           Sending sending = Sending::AtOnce);

} // namespace windowshape
