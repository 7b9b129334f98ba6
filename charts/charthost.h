#pragma once

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QOpenGLWidget>
using ChartHostBase = QOpenGLWidget;
#else
#include <QWidget>
using ChartHostBase = QWidget;
#endif

// The container a page's form gives each on-screen chart. On Windows it is
// an OpenGL surface; elsewhere a plain widget, since a shown QOpenGLWidget
// crashes Qt's offscreen platform and costs ten times the CPU under Mesa.
class ChartHost : public ChartHostBase
{
    Q_OBJECT

public:
    explicit ChartHost(QWidget *parent = nullptr);
};
