// A decoded picture: one still image, or frames with their delays.
#pragma once

namespace qql::picture {}
