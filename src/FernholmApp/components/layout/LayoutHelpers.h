#pragma once

class QVBoxLayout;
class QWidget;

namespace fernholm {

// Wide as it is given and as tall as that width needs: for wrapping text and what holds it.
void growsForWidth(QWidget* widget);

// A column on `widget`: no margins, `spacing` between its items.
QVBoxLayout* column(QWidget* widget, int spacing);

} // namespace fernholm
