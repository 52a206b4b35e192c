#pragma once

class QLineEdit;

namespace vyra {

// Gives a line edit the glass look: no bezel, 12.5-point text in textPrimary, padded, on a rounded surface2 plate
// with a hairline border inside its edge.
void vyraGlassInputField(QLineEdit* field, double cornerRadius, double horizontalPadding, double verticalPadding);

}  // namespace vyra
