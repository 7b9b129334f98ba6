/*
 * Builds, fills and reads back the editors of a workout step table. One factory, editorFor, makes
 * the editor for each column, both for createEditor and for editorWidth, which measures a
 * throwaway copy. setEditorData and setModelData cast the editor by column, so they rely on
 * editorFor's switch giving each column its widget type. sig_editorCreated fires for editors made
 * for the view, not for measured ones.
 */
#include "screens/library/ergotestitemdelegate.h"

#include "screens/library/customtimeedit.h"
#include "training/ergotestmodel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <memory>

namespace {
// Values run from 0 to the step's maximum, so a typed value beyond it is clamped by the spin box.
QSpinBox *spinBoxUpTo(int maximum, QWidget *parent)
{
    auto *spinBox = new QSpinBox(parent);
    spinBox->setRange(0, maximum);
    spinBox->setAlignment(Qt::AlignCenter);
    return spinBox;
}

QWidget *editorFor(int column, QWidget *parent)
{
    switch (column) {
    case ErgoTestModel::TimeColumn: {
        auto *timeEdit = new CustomTimeEdit(parent);
        timeEdit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        // The workout keeps no longer step, so the editor offers none.
        timeEdit->setMaximumTime(ErgoTestModel::stepDurationTime(ErgoTestModel::kMaxStepSeconds));
        // Starts at zero; setEditorData then sets the step's own duration.
        timeEdit->setTime(QTime(0, 0));
        return timeEdit;
    }
    case ErgoTestModel::PowerColumn:
        // Power and cadence share the spin box and differ only in their maximum.
        return spinBoxUpTo(int(ErgoTestModel::kMaxStepPower), parent);
    case ErgoTestModel::CadenceColumn:
        return spinBoxUpTo(int(ErgoTestModel::kMaxStepCadence), parent);
    case ErgoTestModel::ControlByColumn: {
        auto *comboBox = new QComboBox(parent);
        comboBox->addItems({QStringLiteral("Control By Idle"), QStringLiteral("Control By Power"),
                            QStringLiteral("Control by Cadence")});
        return comboBox;
    }
    default:
        return new QLineEdit(parent);
    }
}
} // namespace

ErgoTestItemDelegate::ErgoTestItemDelegate(QObject *parent) : ItemRectDelegate(parent) {}

int ErgoTestItemDelegate::editorWidth(int column)
{
    // A parentless editor owned by unique_ptr is deleted on return. ensurePolished applies the
    // style first, so the size hint is the styled width.
    const std::unique_ptr<QWidget> editor(editorFor(column, nullptr));
    editor->ensurePolished();
    return editor->sizeHint().width();
}

QWidget *ErgoTestItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                            const QModelIndex &index) const
{
    QWidget *editor = editorFor(index.column(), parent);
    // Each editor made for the view is announced to listeners before the view shows it.
    emit sig_editorCreated(editor);
    return editor;
}

void ErgoTestItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    switch (index.column()) {
    case ErgoTestModel::TimeColumn:
        static_cast<QTimeEdit *>(editor)->setTime(value.toTime());
        break;
    case ErgoTestModel::PowerColumn:
    case ErgoTestModel::CadenceColumn:
        static_cast<QSpinBox *>(editor)->setValue(int(value.toUInt()));
        break;
    case ErgoTestModel::ControlByColumn: {
        // Codes without an item (heart rate, offset) leave the choice empty.
        auto *comboBox = static_cast<QComboBox *>(editor);
        // Only the low eight bits of the code are taken as the item index. For example, code 1
        // selects "Control By Power".
        comboBox->setCurrentIndex(int(value.toUInt() & 0xff));
        comboBox->hidePopup();
        comboBox->update();
        break;
    }
    default:
        static_cast<QLineEdit *>(editor)->setText(value.toString());
        break;
    }
}

void ErgoTestItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                        const QModelIndex &index) const
{
    switch (index.column()) {
    case ErgoTestModel::TimeColumn:
        model->setData(index, static_cast<QTimeEdit *>(editor)->time(), Qt::EditRole);
        break;
    case ErgoTestModel::PowerColumn:
    case ErgoTestModel::CadenceColumn:
        // The spin box's int goes back to the model as unsigned, the type setEditorData reads.
        model->setData(index, uint(static_cast<QSpinBox *>(editor)->value()), Qt::EditRole);
        break;
    case ErgoTestModel::ControlByColumn: {
        // No choice made keeps the step's code (an imported heart-rate or
        // offset step stays one).
        const int choice = static_cast<QComboBox *>(editor)->currentIndex();
        if (choice >= 0)
            model->setData(index, uint(choice), Qt::EditRole);
        break;
    }
    default:
        // Any column without its own editor is edited as plain text.
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
        break;
    }
}
