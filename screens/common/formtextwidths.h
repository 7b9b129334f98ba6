#pragma once

class QWidget;

// The forms were drawn for Segoe UI with widths fixed for it; where that
// face is missing (Linux) a wider one stands in, and a fixed or greatest
// width cuts the text ("Delete Item" reads "Delete Iten"). fit() widens
// every such widget of a form to the width its text needs in the font at
// hand, from the font's metrics as the widget's size hint gives them (with
// icon, padding and borders of the style sheet); a combo box by the item it
// shows. Widgets that are wide enough keep the width of the form.
class FormTextWidths
{
public:
    // Once the form is built and the program's style sheet is set.
    static void fit(QWidget *form);
    // The width the widget needs to show its own text whole; 0 for a widget
    // without a text of its own, or one that wraps it.
    static int neededWidth(QWidget *widget);
};
