/*
 * On Windows only, the host asks for a double-buffered OpenGL ES surface with partial updates; on
 * other platforms it changes nothing.
 */
#include "charts/charthost.h"

#ifdef Q_OS_WIN
#include <QSurfaceFormat>
#endif

ChartHost::ChartHost(QWidget *parent) : ChartHostBase(parent)
{
#ifdef Q_OS_WIN
    QSurfaceFormat surface = format();
    surface.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    surface.setRenderableType(QSurfaceFormat::OpenGLES);
    setFormat(surface);
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
#endif
}
