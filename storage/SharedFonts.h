#pragma once
// The three program-wide fonts, created once at start-up and kept for the program's
// lifetime: the small font ("Small Fonts", height -9, normal weight), the small bold font
// ("Small Fonts", height -9, weight 700) and the dialog bold font ("MS Sans Serif", height
// -8, weight 700). Fonts belong to the window system, so the Qt side (ui/) defines this
// function; Qt-free code only sees the declaration and never calls it.

void CreateSharedFonts();
