// The images of the selection states, as the page's bitmap 300 held them:
// 16 by 13 pixels each, image s for state s (image 0 is never shown).
#pragma once

#include <QPixmap>

// 1 a white box with a check mark, 2 an empty white box, 3 a grey box with a
// check mark, 4 an empty grey box.
const QPixmap& state_image(int state);
