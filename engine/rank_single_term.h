// Speed-up of the scoring pass for one ranking term and no query.
//
// With one term the pass has nothing to prune and no proximity bonus (W2
// lies above the term's weight): it scores every document of the term. A
// document scores at most 5 x the term's weight (a hit in its first 8
// locations), and a full heap does not take a score that only equals its
// lowest. So once the results are full and the lowest kept score is that
// most, no later document can enter them: from there this pass no longer
// scores, it only counts the term's documents that are not deleted, one
// skip of the term past each. The results and the total of matches are the
// plain pass's; the total of hits, which is only logged, counts the hits
// of the documents scored.
#pragma once

#include "rank_pass.h"

// As idxrank_one_pass with the one term in IDXRANK_TERMS_DRIVE mode.
idxrank_counts idxrank_single_term(idxrank_term term, wx7_isr* deleted, wx7_isr* ends, idxrank_result* results);
