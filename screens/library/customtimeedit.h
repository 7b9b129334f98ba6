#pragma once

#include <QTimeEdit>

class QFocusEvent;

// The duration editor of a step: on focus the seconds are selected, so
// typing replaces them.
class CustomTimeEdit : public QTimeEdit
{
    Q_OBJECT

public:
    explicit CustomTimeEdit(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
};
