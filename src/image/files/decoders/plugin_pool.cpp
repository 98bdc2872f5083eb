// The entry point through which the program hands a plug-in its row-band threads: the
// plug-in's own copy of ParallelRows then runs every call on them, and makes none.
#include "decoder_plugin.h"
#include "parallel_rows.h"

extern "C" WBQ_EXPORT void wbqUseBandRunner(parallel_rows_detail::RunFunction run) { UseHostBandRunner(run); }
