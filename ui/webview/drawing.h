// How the web views draw: through OpenGL, or with Qt Quick's software scene graph and the engine
// compositing in software. Compiled into the tool: the choice is made before the module loads,
// as the OpenGL context the engine would need must exist before it starts.
#pragma once

#include <QByteArray>

namespace qql::ui {

enum class WebDrawing { OpenGL, Software };

// What the choice is made from.
struct DrawingClues {
    QByteArray quickBackend;     // QT_QUICK_BACKEND, Qt Quick's own choice of scene graph
    QByteArray rhiBackend;       // QSG_RHI_BACKEND, its choice of graphics API
    bool renderNode = false;     // the machine has a GPU render node (/dev/dri/renderD*)
    bool displayDirect = false;  // the display lets clients draw on that GPU (DRI3 or DRI2 on X)
};

// OpenGL where it is done by the hardware. Without a GPU the display can hand to its clients
// (Xvfb, most virtual machines, remote X) OpenGL would be Mesa's software renderer, which costs
// more time and memory to start than the page takes to draw in software. The user's setting of
// Qt's own variables comes first: QT_QUICK_BACKEND=software draws in software,
// QSG_RHI_BACKEND=opengl through OpenGL.
WebDrawing chooseWebDrawing(const DrawingClues& clues);

// The choice for this process and its display (asks the X server once).
WebDrawing webDrawingHere();

}  // namespace qql::ui
