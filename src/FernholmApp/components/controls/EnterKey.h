#pragma once

class QAbstractButton;
class QKeyEvent;

namespace fernholm {

// Enter and Return press a focused painted button (a push button, a link, a row, a switch, a
// segment, a sidebar item) as Space does; QAbstractButton itself only answers Space. Every painted
// QAbstractButton of ours calls it first from keyPressEvent. Returns whether the key was taken:
//
//     void keyPressEvent(QKeyEvent* event) override {
//         if (!pressOnEnter(this, event)) {
//             QAbstractButton::keyPressEvent(event);
//         }
//     }
bool pressOnEnter(QAbstractButton* button, QKeyEvent* event);

} // namespace fernholm
