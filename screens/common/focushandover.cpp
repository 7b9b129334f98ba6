/*
 * Redirects the keyboard focus on a page when the focused control turns off or hides.
 * onFocusChanged acts on the application's focus changes: it gives the focus at once to the
 * control's heir if the heir takes focus, else past the endings, and remembers an heir that is
 * still off. eventFilter, installed on each control and heir by setHeir, then gives that heir the
 * focus when it turns on, unless the left control turned on first.
 */
#include "screens/common/focushandover.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

FocusHandOver::FocusHandOver(QWidget *page, const QList<QWidget *> &endings)
    : QObject(page), page(page), endings(endings)
{
    connect(qApp, &QApplication::focusChanged, this, &FocusHandOver::onFocusChanged);
}

void FocusHandOver::setHeir(QWidget *control, QWidget *heir)
{
    heirs.insert(control, heir);
    control->installEventFilter(this);
    heir->installEventFilter(this);
}

bool FocusHandOver::takesFocus(const QWidget *control) const
{
    return (control->focusPolicy() & Qt::TabFocus) && control->isEnabled()
           && control->isVisible();
}

QWidget *FocusHandOver::firstNotEndingFrom(QWidget *control) const
{
    QWidget *widget = control;
    do {
        if (page->isAncestorOf(widget) && takesFocus(widget) && !widget->focusProxy()
            && !endings.contains(widget))
            return widget;
        widget = widget->nextInFocusChain();
    } while (widget != control);
    return nullptr;
}

void FocusHandOver::give(QWidget *control)
{
    if (control && control != QApplication::focusWidget())
        control->setFocus(Qt::OtherFocusReason);
}

void FocusHandOver::onFocusChanged(QWidget *old, QWidget *now)
{
    if (now != placedOn)
        waitingHeir = nullptr;
    // Only a focus that left a control of the page by itself, for another.
    if (!old || !now || !page->isAncestorOf(old) || !page->isAncestorOf(now)
        || (old->isEnabled() && old->isVisible()))
        return;
    QWidget *heir = heirs.value(old);
    if (heir && takesFocus(heir)) {
        give(heir);
        return;
    }
    // If Qt put the focus on an ending, the chain is walked on to the next control that takes it;
    // if none does, landing is null, give() does nothing and the focus stays on the ending.
    QWidget *landing = endings.contains(now) ? firstNotEndingFrom(now) : now;
    // Set before give() so the focus change that give() causes keeps the waiting heir, while any
    // other change drops it.
    placedOn = landing ? landing : now;
    give(landing);
    if (!heir)
        return;
    waitingHeir = heir;
    leftControl = old;
}

bool FocusHandOver::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::EnabledChange || !waitingHeir)
        return false;
    if (watched == leftControl && leftControl->isEnabled()) {
        // The change ended without the heir (a start refused).
        waitingHeir = nullptr;
    } else if (watched == waitingHeir && takesFocus(waitingHeir)
               && QApplication::focusWidget() == placedOn) {
        QWidget *heir = waitingHeir;
        waitingHeir = nullptr;
        give(heir);
    }
    return false;
}
