#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Where the keyboard focus goes when the control that holds it turns off
// or hides. Qt hands it to the next control in the focus chain, which may
// be one that ends a ride or deletes: a second press of Space would then do
// that. Here the focus goes to the heir named for the control, else on past
// such endings to the next control that takes it.
class FocusHandOver : public QObject
{
    Q_OBJECT

public:
    // Watches the controls of page; the focus never falls on an ending by
    // itself, only by the user's Tab or click.
    FocusHandOver(QWidget *page, const QList<QWidget *> &endings);

    // The focus that control loses by turning off goes to heir, also when
    // heir turns on only later (the pause button, once the device answered
    // the start that turned the start button off), as long as the focus
    // stayed where it fell meanwhile and control stayed off.
    void setHeir(QWidget *control, QWidget *heir);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onFocusChanged(QWidget *old, QWidget *now);
    bool takesFocus(const QWidget *control) const;
    QWidget *firstNotEndingFrom(QWidget *control) const;
    void give(QWidget *control);

    QWidget *page;
    QList<QWidget *> endings;
    QHash<QWidget *, QWidget *> heirs;
    // An heir still off when the focus left its control, that control, and
    // where the focus went meanwhile.
    QPointer<QWidget> waitingHeir;
    QPointer<QWidget> leftControl;
    QPointer<QWidget> placedOn;
};
