#pragma once

#include <cstdint>
#include <string>

#include "lib_kovo/import/shapebuilder.h"

class VD_IoStream;

// Reads the vector artwork of an Illustrator EPS file (version 8 and earlier: the Illustrator
// path and colour operators between the document setup and the trailer) and the plain
// PostScript paths a bitmap tracer writes (moveto, rlineto, rcurveto, setgray, fill) into the
// builder's mesh. Each painting operator makes one shape of the paths drawn since the one
// before. Not a PostScript interpreter: statements are recognised by their operator.
// A PDF-based file is refused with an alert; once the mesh holds more than kMaxEpsPoints points
// the import stops with an alert, unless noLimit is set. Coordinates reach the builder as they
// are; only line widths are scaled, by the bounding box, to the document height.
void ImportIllustratorEPS(ShapeBuilder& builder, VD_IoStream& stream, int32_t documentHeight,
    ShapeBuilderProgress progress, bool noLimit);

// The next statement (the operands and operator name, or one comment line), trimmed; at most
// 255 characters, a longer statement going on in the next call. False at the end of the
// stream when nothing was read.
[[nodiscard]] bool EpsReadStatement(VD_IoStream& stream, std::string& statement);

constexpr int32_t kMaxEpsPoints = 10000;

// The import's two warnings go through a presenter, which tests replace so that nothing waits
// on a modal alert. It receives the localised message, informative and detail texts.
enum class EpsAlert : int32_t { kTooNew, kTooBig };
using EpsAlertPresenter = void (*)(
    EpsAlert alert, const char* message, const char* informative, const char* detail);
// Null puts the modal warning back. Gives the presenter it replaced.
EpsAlertPresenter SetEpsAlertPresenter(EpsAlertPresenter presenter);
