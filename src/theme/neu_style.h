#pragma once

#include <QString>

namespace halcyra {

// Selects the app's Qt Quick Controls style and font; call before any QML is loaded.
void useNeuStyle();
QString neuStyleName();

} // namespace halcyra
