// The keyword table of the parameters reader: one row per keyword of the
// Parameters section, in keyword-number order, with its handler, the field
// it fills, the field's default and the handler's rule. The order is the
// order in which keywords are applied.
#include <climits>
#include <cstddef>

#include "base/runtime/log.h"
#include "batchconf/paramsqueues/params_keywords.h"

namespace {

// Rules of the integer group (indices 47, 59 and 60 accept 0).
const paramRange kGroupLo0 = {0, 2147483646, PARAM_KEEP, {0, LOG_ERR, nullptr, MA_NONE, {0, 0, 0}}};
// Shared by the hIntGroup rows that must not be 0: MAX_JOB_NUM = 0 falls outside this range, while
// JOB_DEP_LAST_SUB = 0 is inside kGroupLo0. The row defaults differ widely (2147483647, 60, 10, 5,
// 0, -1), which one rule can serve only because its refusal entry is PARAM_KEEP and not a number.
// The rule brings no message text of its own: number 0, null text, MA_NONE.
const paramRange kGroupLo1 = {1, 2147483646, PARAM_KEEP, {0, LOG_ERR, nullptr, MA_NONE, {0, 0, 0}}};

// NO_PREEMPT_RUN_TIME and NO_PREEMPT_FINISH_TIME: the percent field.
const size_t kRunTimePercent = offsetof(parameterInfo, noPreemptRunTimePercent);
// For the two hNoPreemptTime rows the rule column points at an offset instead of a range or flag
// rule. The handler thus gets two targets: the time field from the row itself and the percent
// field from here. Swapping the two constants would compile and send the percentage of one keyword
// into the field of the other.
const size_t kFinishTimePercent = offsetof(parameterInfo, noPreemptFinishTimePercent);

// NO_PREEMPT_INTERVAL accepts 0, MAX_TOTAL_TIME_PREEMPT does not.
const paramRange kNoPreemptInterval = {
    0,
    INT_MAX,
    -1,
    {5936,
     LOG_WARNING,
     PARAM_P
     "Value <%s> of NO_PREEMPT_INTERVAL must be 0 or a positive integer; setting to the default value (0).",
     MA_V,
     {0, 0, 0}}};
// Both hNoPreemptCount rules reach up to INT_MAX itself, where most integer rules stop one below.
// That is possible because the row default is -1, which no accepted value can equal. The refusal
// value is the same -1, so a refused text ends like a missing keyword, apart from the warning.
const paramRange kMaxTotalTimePreempt = {
    1,
    INT_MAX,
    -1,
    {5937,
     LOG_WARNING,
     PARAM_P "Value <%s> of MAX_TOTAL_TIME_PREEMPT must be a positive integer; setting to the default value "
             "(largest allowed integer).",
     MA_V,
     {0, 0, 0}}};

// An integer rule lists the lowest and highest accepted value, what the field gets on refusal, and
// the message. Here 0 and 2147483646 pass and 2147483647, the default of the rows using it, does
// not, so a file cannot produce the default by value. The 2147483646 in the message is a separate
// copy of the upper bound; change both together. The four keywords sharing the rule are told apart
// by the second %s.
const paramRange kInt5067 = {0,
                             2147483646,
                             PARAM_KEEP,
                             {5067,
                              LOG_ERR,
                              PARAM_P "Value <%s> of %s is not an integer between 0 and %d; ignored",
                              MA_VKN,
                              {2147483646, 0, 0}}};
// Shared by the hFloat rows. Their defaults are not the same, 0.0 for COMMITTED_RUN_TIME_FACTOR
// and 2147483648.0 for the others, so the refusal entry has to be PARAM_KEEP: a fixed number would
// suit only some of them.
const paramRange kFactor = {
    -1,
    0,
    PARAM_KEEP,
    {5070, LOG_ERR, PARAM_P "Value <%s> of %s is not a positive number; ignored", MA_VK, {0, 0, 0}}};
// A flag rule lists the value for yes, the value for no, the value for an unrecognized text, a
// switch for the handler, and the message. Here an unrecognized text gives 0, the same as no and
// as the row's default. The message spells out DISABLE_UACCT_MAP and takes only the value (MA_V),
// so the rule cannot be lent to another keyword without naming the wrong one in the log.
const paramFlag kFlag5068 = {1,
                             0,
                             0,
                             false,
                             {5068,
                              LOG_ERR,
                              PARAM_P "unrecognizable value <%s> for the keyword DISABLE_UACCT_MAP; assume "
                                      "user level account mapping is allowed",
                              MA_V,
                              {0, 0, 0}}};
// An unrecognized text ends at 0, which is also the row default. Message number 5069 is used by
// two further rules with other texts, so the number alone does not tell which keyword was refused.
const paramFlag kFlag5069 = {1,
                             0,
                             0,
                             false,
                             {5069,
                              LOG_ERR,
                              PARAM_P "unrecognizable value <%s> for the keyword ENFORCE_FAIRSHARE_PROJ; do "
                                      "not enforce fairshare on -P <project> ",
                              MA_V,
                              {0, 0, 0}}};
// Serves CHECK_PROJECT_UGRPMEMBERSHIP and SCHE_RAW_LOAD, both with default 0. With no message text
// in it, the rule names no keyword and can be shared freely among flags that fall back to 0.
const paramFlag kFlagSilent = {1, 0, 0, false, {0, LOG_ERR, nullptr, MA_NONE, {0, 0, 0}}};
// For SHARED_RESOURCE_UPDATE_FACTOR and MAX_JOBINFO_QUERY_PERIOD, whose default is 2147483647. It
// differs from kInt5459m only in the refusal value; taking the other one would leave -1 in the
// field after a refused text instead of the default.
const paramRange kInt5459u = {1,
                              2147483646,
                              2147483647,
                              {5459,
                               LOG_ERR,
                               PARAM_P "Value <%s> of %s is not a positive integer between 1 and %d; ignored",
                               MA_VKN,
                               {2147483646, 0, 0}}};
// The lowest accepted interval is 2, so EVENT_UPDATE_INTERVAL = 1 is refused and the field becomes
// -1, the row's default.
const paramRange kIntEvUpd = {2, 2147483646, -1, {0, LOG_ERR, nullptr, MA_NONE, {0, 0, 0}}};
// An unrecognized text stores 0, so the feature is off even if an earlier Parameters section of
// the same file had switched it on. PARAM_KEEP in that place would preserve the earlier setting.
const paramFlag kFlag5074 = {
    1,
    0,
    0,
    false,
    {5074,
     LOG_ERR,
     PARAM_P "unrecognizable value <%s> for the keyword ENABLE_HIST_RUN_TIME; feature disabled",
     MA_V,
     {0, 0, 0}}};
// The twin of kInt5459u for the three account archive limits (file count, size and age), whose
// default is -1. A refused text puts -1 back, and since accepted values start at 1, a later test
// can tell a configured limit from the default.
const paramRange kInt5459m = {1,
                              2147483646,
                              -1,
                              {5459,
                               LOG_ERR,
                               PARAM_P "Value <%s> of %s is not a positive integer between 1 and %d; ignored",
                               MA_VKN,
                               {2147483646, 0, 0}}};
// Has a floor of 300, which is the refusal value too: PREEMPTION_WAIT_TIME = 120 is refused and
// stored as 300, not as 120. A missing keyword is another case, since the row's own default is
// 2147483647. The three numbers after the texts fill the %d places in order: lower bound, upper
// bound, value used.
const paramRange kInt5075 = {
    300,
    2147483646,
    300,
    {5075,
     LOG_ERR,
     PARAM_P "Value <%s> of %s is not a positive integer between %d and %d; use the default value %d ",
     MA_VKNNN,
     {300, 2147483646, 300}}};
// PARAM_KEEP leaves the interval as it was, either the default 2147483647 or a value from an
// earlier Parameters section. The message takes the value only, as its wording already says which
// setting is meant.
const paramRange kInt5468 = {1,
                             2147483646,
                             PARAM_KEEP,
                             {5468,
                              LOG_ERR,
                              PARAM_P "pending reason publish interval value <%s> is not positive; ignored",
                              MA_V,
                              {0, 0, 0}}};
// Same bounds and refusal as kInt5468; the two are separate because each text describes its own
// setting without printing the keyword.
const paramRange kInt5469 = {1,
                             2147483646,
                             PARAM_KEEP,
                             {5469,
                              LOG_ERR,
                              PARAM_P "job number per user per queue value <%s> is not positive; ignored",
                              MA_V,
                              {0, 0, 0}}};
// Y gives 1 and N gives 0. Any other text gives 0 as well, so resuming by users stays off unless
// the file clearly asks for it.
const paramFlag kFlag5109 = {
    1,
    0,
    0,
    false,
    {5109,
     LOG_ERR,
     PARAM_P "value <%s> for the keyword ENABLE_USER_RESUME must be Y or N; parameter ignored",
     MA_V,
     {0, 0, 0}}};
// Accepts 0, unlike the neighbouring pending reason rules kInt5468 and kInt5469, which start at 1.
// A refused text leaves the field alone.
const paramRange kInt5470 = {0,
                             2147483646,
                             PARAM_KEEP,
                             {5470,
                              LOG_ERR,
                              PARAM_P "FL pending reason update interval <%s> is not within range; ignored",
                              MA_V,
                              {0, 0, 0}}};
// Here too 0 is a valid setting and has to stay distinct from the default 2147483647, which the
// upper bound keeps out of reach.
const paramRange kInt5471 = {0,
                             2147483646,
                             PARAM_KEEP,
                             {5471,
                              LOG_ERR,
                              PARAM_P "FL pending reason package size <%s> is not within range; ignored",
                              MA_V,
                              {0, 0, 0}}};
// A refused text stores 0, a value the range itself does not accept, while a missing keyword
// leaves the row default 2147483647. Code reading pendReasonUpdateallInterval can therefore meet
// 0, a number from 1 to 2147483646, or 2147483647.
const paramRange kIntUpdAll = {1, 2147483646, 0, {0, LOG_ERR, nullptr, MA_NONE, {0, 0, 0}}};
// Fills only the record's absRunlimit field. An unrecognized text writes 0 there, which equals the
// row default, so in a file with one Parameters section it ends like a missing keyword.
const paramFlag kFlag5472 = {
    1,
    0,
    0,
    false,
    {5472, LOG_ERR, PARAM_P "ABS_RUNLIMIT value <%s> unrecognizable; ignored", MA_V, {0, 0, 0}}};
// Refusal and absence differ: SUB_TRY_INTERVAL = 0 is refused and stores 60, whereas a file
// without the keyword leaves 2147483647. Keep the 60 here and the default in the row apart when
// changing either.
const paramRange kInt5700 = {1,
                             2147483646,
                             60,
                             {5700,
                              LOG_ERR,
                              PARAM_P "Value <%s> of %s is not a positive integer between 1 and %d; ignored",
                              MA_VKN,
                              {2147483646, 0, 0}}};
// MAX_PEND_JOBS = 0 is refused and becomes 2147483647, the row default, so 0 cannot be used to
// forbid pending jobs through this keyword.
const paramRange kInt5701 = {1,
                             2147483646,
                             2147483647,
                             {5701,
                              LOG_ERR,
                              PARAM_P "Value <%s> of %s is not a positive integer between 1 and %d; ignored",
                              MA_VKN,
                              {2147483646, 0, 0}}};
// Capped at 100: MAX_CONCURRENT_JOB_QUERY = 101 is refused, not cut down to 100, and the field
// gets 2147483647 as if the keyword were missing. The bounds 1 and 100 are repeated as message
// numbers and must follow a change of the range.
const paramRange kInt5710 = {1,
                             100,
                             2147483647,
                             {5710,
                              LOG_ERR,
                              PARAM_P "Value <%s> of %s is not a positive integer between %d and %d; ignored",
                              MA_VKNN,
                              {1, 100, 0}}};
// The refusal value 0 is the row default and lies below the accepted range, so a MIN_SWITCH_PERIOD
// of 0 in the record means that no valid value was applied.
const paramRange kInt5480 = {1,
                             2147483646,
                             0,
                             {5480,
                              LOG_ERR,
                              PARAM_P "Value <%s> of %s is not a positive integer between 1 and %d; ignored",
                              MA_VKN,
                              {2147483646, 0, 0}}};
// Scheduling by slot needs a recognized yes; a misspelled text switches it off with a message
// instead of leaving an earlier section's setting in force.
const paramFlag kFlag5077 = {
    1,
    0,
    0,
    false,
    {5077,
     LOG_ERR,
     PARAM_P "unrecognizable value <%s> for the keyword PARALLEL_SCHED_BY_SLOT; feature disabled",
     MA_V,
     {0, 0, 0}}};
// The message prints the keyword through its second %s (MA_VK), so another flag that falls back to
// 0 could use this rule and still be named correctly in the log.
const paramFlag kFlag5482 = {1,
                             0,
                             0,
                             false,
                             {5482,
                              LOG_ERR,
                              PARAM_P "unrecognizable value <%s> for the keyword %s; feature disabled",
                              MA_VK,
                              {0, 0, 0}}};
// For DETECT_IDLE_JOB_AFTER. The row default and the refusal value are both 0, so writing 0 in the
// file leaves 0 in the field as well. Unlike kInt5067, with which it shares the message number,
// the rule overwrites the field on refusal.
const paramRange kInt5067z = {1,
                              2147483646,
                              0,
                              {5067,
                               LOG_ERR,
                               PARAM_P "Value <%s> of %s is not an integer between 0 and %d; ignored",
                               MA_VKN,
                               {2147483646, 0, 0}}};
// Falls back to 0, the row default. This flag is applied as keyword 103, before
// JOB_PRIORITY_MAPPING_ROUNDING (104) and JOB_PRIORITY_MAPPING (105), so its outcome is settled
// when those two are handled.
const paramFlag kFlag5069a = {1,
                              0,
                              0,
                              false,
                              {5069,
                               LOG_ERR,
                               PARAM_P "unrecognizable value <%s> for the keyword USE_SYMBOLIC_JOB_PRIORITY; "
                                       "not to use symbolic priority for quillary jobs",
                               MA_V,
                               {0, 0, 0}}};
// Rounding is on by default, so an unrecognized text gives 1 here and only a clear no gives 0.
// Copying the 0 of kFlag5069a into the third place would make a typing error switch rounding off.
const paramFlag kFlag5069b = {
    1,
    0,
    1,
    false,
    {5069,
     LOG_ERR,
     PARAM_P "unrecognizable value <%s> for the keyword JOB_PRIORITY_MAPPING_ROUNDING; not to use symbolic "
             "priority for quillary jobs",
     MA_V,
     {0, 0, 0}}};
// Accepts 1 to 1024: MAX_INFO_DIRS = 2000 is refused and the field keeps its value, not the
// nearest bound. The default 0 lies outside the range, so it remains recognizable as "not
// configured".
const paramRange kInt5909 = {1,
                             1024,
                             PARAM_KEEP,
                             {5909,
                              LOG_ERR,
                              PARAM_P "Value <%s> of %s is not a positive integer between 1 and %d; ignored",
                              MA_VKN,
                              {1024, 0, 0}}};
// Keyword 109 comes before EVENT_STREAM_FILE (110) and MAX_EVENT_STREAM_SIZE (111), so the switch
// already has its final value for the section when those are applied. An unrecognized text counts
// as off.
const paramFlag kFlagStream = {
    1,
    0,
    0,
    false,
    {5916, LOG_ERR, PARAM_P "ENABLE_EVENT_STREAM value <%s> unrecognizable; ignored", MA_V, {0, 0, 0}}};
// The stored 10 is the value named in the message and must change with it. It applies only to a
// refused text: SLA_TIMER = 0 gives 10, while a file without the keyword leaves the row default
// -1.
const paramRange kInt5911 = {
    1,
    2147483646,
    10,
    {5911, LOG_WARNING, PARAM_P "invalid value of SLA_TIMER %s, using default 10s", MA_V, {0, 0, 0}}};
// A refused text restores the row default -1. The result is logged as a warning, and the text
// names the keyword itself, so MA_V passes only the value.
const paramRange kInt5912 = {
    1, 2147483646, -1, {5912, LOG_WARNING, PARAM_P "invalid value of HBD_RUK_TIME2LIVE %s", MA_V, {0, 0, 0}}};
// The three HBD_RUK_ time rules have equal bounds and the same -1 on refusal, but each needs its
// own constant because the keyword is written into its text.
const paramRange kInt5914 = {
    1,
    2147483646,
    -1,
    {5914, LOG_WARNING, PARAM_P "invalid value of HBD_RUK_READ_TIMEOUT %s", MA_V, {0, 0, 0}}};
// Pairs with keyword 117, after the read timeout at 116, although the message numbers run the
// other way round. Match rules to rows by the keyword in the text and not by number.
const paramRange kInt5913 = {
    1,
    2147483646,
    -1,
    {5913, LOG_WARNING, PARAM_P "invalid value of HBD_RUK_CONNECT_TIMEOUT %s", MA_V, {0, 0, 0}}};
// Equal to kFlagSilent except for the true in fourth place, which is the sole reason for a
// separate constant. Merging the two would change how hFlag treats HBD_RUK_RECLAIM_BY_QUEUE.
const paramFlag kFlagYesOnly = {1, 0, 0, true, {0, LOG_ERR, nullptr, MA_NONE, {0, 0, 0}}};
// DEFAULT_SLA_VELOCITY = 0 is refused and stored as 1, the smallest accepted velocity, while the
// default for a missing keyword is 0. The tab before PARAM_P is part of the text handed to the
// log.
const paramRange kInt5917 = {
    1,
    2147483646,
    1,
    {5917,
     LOG_WARNING,
     "\t" PARAM_P "invalid value of DEFAULT_SLA_VELOCITY %s, value must be greater than 0",
     MA_V,
     {0, 0, 0}}};
// Goes with ENABLE_EXIT_RATE_PER_SLOT, keyword 124, which is applied after GLOBAL_EXIT_RATE at
// 123. An unrecognized text ends at the default 0.
const paramFlag kFlag5494 = {1,
                             0,
                             0,
                             false,
                             {5494,
                              LOG_ERR,
                              PARAM_P "unrecognizable value <%s> for the keyword %s; feature disabled",
                              MA_VK,
                              {0, 0, 0}}};
// Same values as kFlag5494; the message number is the one difference, so the log entries of
// SCHED_METRIC_ENABLE can be told apart by number too.
const paramFlag kFlag5483 = {1,
                             0,
                             0,
                             false,
                             {5483,
                              LOG_ERR,
                              PARAM_P "unrecognizable value <%s> for the keyword %s; feature disabled",
                              MA_VK,
                              {0, 0, 0}}};
// MA_VKK passes the keyword twice because the text names it twice, once as the offender and once
// as what is ignored. With MA_VK the last %s would have no argument. An unrecognized text sets 0,
// in contrast to kFlag6210k, which shares the number and the text.
const paramFlag kFlag6210z = {1,
                              0,
                              0,
                              false,
                              {6210,
                               LOG_ERR,
                               PARAM_P "Value <%s> for keyword %s is not recognized. %s is ignored.",
                               MA_VKK,
                               {0, 0, 0}}};
// The default for VQB_STOP_ASKING_LICENSES_TO_VQ is 1, and an unrecognized text gives 1 too. Only
// a recognized no brings the field to 0.
const paramFlag kFlagStopAsking = {1, 0, 1, false, {0, LOG_ERR, nullptr, MA_NONE, {0, 0, 0}}};
// This text gives an exclusive limit, "less than", so the number printed is 2147483647 while the
// highest accepted value is 2147483646. Both describe the same range; when changing it, keep the
// printed number one above the bound. A refused text stores 2147483647, the row default.
const paramRange kInt5921 = {0,
                             2147483646,
                             2147483647,
                             {5921,
                              LOG_WARNING,
                              PARAM_P "Value <%s> of SWRUN_UPDATE_SUMMARY_INTERVAL must be an integer "
                                      "greater than or equal to 0 and less than %d",
                              MA_VN,
                              {2147483647, 0, 0}}};
// As in kInt5921, 0 is accepted and the printed limit is one above the highest value. The keyword
// is written into the text, which is why SWRUN_UPDATE_SUMMARY_BY_TASK has a rule of its own.
const paramRange kInt5922 = {0,
                             2147483646,
                             2147483647,
                             {5922,
                              LOG_WARNING,
                              PARAM_P "Value <%s> of SWRUN_UPDATE_SUMMARY_BY_TASK must be an integer greater "
                                      "than or equal to 0 and less than %d",
                              MA_VN,
                              {2147483647, 0, 0}}};
// The keyword SWRUN_REQUEUE_LIMIT fills the field swrunMaxRequeue; search for both names when
// following the value. A limit of 0 is valid and differs from the 2147483647 left by a refused or
// missing value.
const paramRange kInt5923 = {
    0,
    2147483646,
    2147483647,
    {5923,
     LOG_WARNING,
     PARAM_P
     "Value <%s> of SWRUN_REQUEUE_LIMIT must be an integer greater than or equal to 0 and less than %d",
     MA_VN,
     {2147483647, 0, 0}}};
// Task limits from 0 to 2147483646 pass. A text such as -5 is out of range and yields 2147483647,
// the same as having no SWRUN_MAX_TASKS line.
const paramRange kInt5924 = {
    0,
    2147483646,
    2147483647,
    {5924,
     LOG_WARNING,
     PARAM_P "Value <%s> of SWRUN_MAX_TASKS must be an integer greater than or equal to 0 and less than %d",
     MA_VN,
     {2147483647, 0, 0}}};
// Rule of keyword 135, SWRUN_MAX_RUNTIME, which has its own handler and shares the field
// swrunMaxRuntime with keyword 151. The refusal value 2147483647 is harmless to the other keyword
// because 151 is applied later: a valid SWRUN_MAX_RUNLIMIT in the same section overwrites what was
// stored here. Moving this row behind 151 would reverse that.
const paramRange kInt5925t = {
    0,
    2147483646,
    2147483647,
    {5925,
     LOG_WARNING,
     "\t" PARAM_P
     "Value <%s> of SWRUN_MAX_RUNLIMIT must be an integer greater than or equal to 0 and less than %d",
     MA_VN,
     {2147483647, 0, 0}}};
// A ratio of 0 is valid and equals the row default of runlimitRatio, so the record does not show
// whether the file set 0 or had no such line. A refused text leaves the field as it was.
const paramRange kInt5488 = {
    0,
    2147483646,
    PARAM_KEEP,
    {5488,
     LOG_ERR,
     PARAM_P "Value <%s> of <%s> must be a positive integer between 0 and %d. Ignored.",
     MA_VKN,
     {2147483646, 0, 0}}};
// The counterpart of kFlag6210z with PARAM_KEEP in third place: after an unrecognized text
// JOB_INCLUDE_POSTPROC keeps an earlier section's 1, where the other rule would reset it to 0.
const paramFlag kFlag6210k = {1,
                              0,
                              PARAM_KEEP,
                              false,
                              {6210,
                               LOG_ERR,
                               PARAM_P "Value <%s> for keyword %s is not recognized. %s is ignored.",
                               MA_VKK,
                               {0, 0, 0}}};
// Serves two keywords with different defaults: JOB_POSTPROC_TIMEOUT (2147483647) and
// EGATHER_UPDATE_INTERVAL (-1). That works because a refused text stores nothing; a number in the
// third place would give one of them the default of the other.
const paramRange kInt5489 = {
    1,
    2147483646,
    PARAM_KEEP,
    {5489,
     LOG_ERR,
     PARAM_P "Value <%s> of <%s> must be a positive integer between 1 and %d. Ignored.",
     MA_VKN,
     {2147483646, 0, 0}}};
// SWRUN_RETRY_LIMIT = 0 is accepted and stored as 0. Only a text outside the range brings back the
// default 2147483647, with a warning that prints the exclusive limit.
const paramRange kInt5927 = {
    0,
    2147483646,
    2147483647,
    {5927,
     LOG_WARNING,
     PARAM_P "Value <%s> of SWRUN_RETRY_LIMIT must be an integer greater than or equal to 0 and less than %d",
     MA_VN,
     {2147483647, 0, 0}}};
// For JOB_GROUP_CLEAN anything but a recognized yes ends at 0, so job groups are cleaned only on a
// clear request.
const paramFlag kFlag6215 = {
    1,
    0,
    0,
    false,
    {6215,
     LOG_ERR,
     PARAM_P "value <%s> for the keyword JOB_GROUP_CLEAN must be Y or N; parameter ignored",
     MA_V,
     {0, 0, 0}}};
// MAX_JOB_PREEMPT starts at 1: a 0 is refused and turns into 2147483647, so it does not act as a
// ban on preemption. MA_VN skips the keyword and passes the value followed by the upper bound.
const paramRange kInt5928 = {
    1,
    2147483646,
    2147483647,
    {5928,
     LOG_WARNING,
     PARAM_P "Value <%s> of MAX_JOB_PREEMPT is not a positive integer between 1 and %d; ignored",
     MA_VN,
     {2147483646, 0, 0}}};
// The same range and fallback as kInt5928, for the keyword MAX_JOB_REQUEUE, which is stored in the
// field maxRequeuePerJob.
const paramRange kInt5931 = {
    1,
    2147483646,
    2147483647,
    {5931,
     LOG_WARNING,
     PARAM_P "Value <%s> of MAX_JOB_REQUEUE is not a positive integer between  1 and %d; ignored",
     MA_VN,
     {2147483646, 0, 0}}};
// SLOT_RESERVE_JLU_QLIMIT returns to its default 0 on an unrecognized text. The format wants value
// and keyword in this order, as MA_VK supplies them.
const paramFlag kFlag6217 = {1,
                             0,
                             0,
                             false,
                             {6217,
                              LOG_ERR,
                              PARAM_P "unrecognizable value <%s> for the keyword %s; feature disabled",
                              MA_VK,
                              {0, 0, 0}}};
// The limits 1 and 100 are written out in the text, so MA_VK passes no number and the three
// message numbers stay 0. A change of the range means editing the text as well. A value of 150 is
// refused and the field gets the default 2147483647.
const paramRange kInt6218 = {
    1,
    100,
    2147483647,
    {6218,
     LOG_ERR,
     PARAM_P "value <%s> of <%s> not valid: ignored. Valid values are between 1 and 100.",
     MA_VK,
     {0, 0, 0}}};
// USE_SUSP_SLOTS is on by default, so the third place holds 1: an unrecognized text leaves
// suspended slots in use, and only a recognized no stores 0.
const paramFlag kFlag6220 = {
    1,
    0,
    1,
    false,
    {6220, LOG_ERR, PARAM_P "unrecognizable value <%s> for the keyword %s; ignored", MA_VK, {0, 0, 0}}};
// Here the refusal value, the row default and the last message number are all 10, so a refused
// text and a missing keyword give the same result. The three copies, two here and one in the row,
// have to change together.
const paramRange kInt6228 = {
    1,
    2147483646,
    10,
    {6228,
     LOG_ERR,
     PARAM_P "Value <%s> of %s is not a positive integer between %d and %d; use the default value %d.",
     MA_VKNNN,
     {1, 2147483646, 10}}};
// Only a recognized yes writes the field. Both no and an unrecognized text are PARAM_KEEP, so with
// PRIVILEGED_USER_FORCE_QZCANCEL set to Y in one Parameters section, an N in a later section does
// not take it back.
const paramFlag kFlagYesKeep = {1, PARAM_KEEP, PARAM_KEEP, false, {0, LOG_ERR, nullptr, MA_NONE, {0, 0, 0}}};
// Rule of keyword 151, SWRUN_MAX_RUNLIMIT, which writes the same field as SWRUN_MAX_RUNTIME (135).
// PARAM_KEEP matters here: if this text is refused, the value already stored by keyword 135
// survives. With 2147483647 in its place, as in kInt5925t, a bad second keyword would wipe out a
// good first one.
const paramRange kInt5925 = {
    0,
    2147483646,
    PARAM_KEEP,
    {5925,
     LOG_WARNING,
     PARAM_P
     "Value <%s> of SWRUN_MAX_RUNLIMIT must be an integer greater than or equal to 0 and less than %d",
     MA_VN,
     {2147483647, 0, 0}}};
// An unrecognized text writes 0 to enforceOneUgLimits, the default of the row. A setting from an
// earlier Parameters section is therefore replaced and not kept.
const paramFlag kFlag6240 = {1,
                             0,
                             0,
                             false,
                             {6240,
                              LOG_ERR,
                              PARAM_P "You specified an incorrect value <%s> for the keyword %s. Y or N are "
                                      "valid values. This parameter will be ignored",
                              MA_VK,
                              {0, 0, 0}}};
// Shared by LOG_RUNTIME_EST_EXCEEDED, whose default is 1, and by STRICT_UG_CONTROL and
// ENFORCE_UG_TREE, whose default is 0. PARAM_KEEP lets each of them stay at its own default after
// an unrecognized text; a fixed 0 would switch the first one off.
const paramFlag kFlag6237 = {
    1,
    0,
    PARAM_KEEP,
    false,
    {6237, LOG_ERR, PARAM_P "incorrect value <%s> for the keyword %s; ignored", MA_VK, {0, 0, 0}}};
// The text writes out its prefix instead of using PARAM_P. The first three conversions must stay
// function, file and line, since the same MA_VK arguments follow them as in the other rules. An
// update interval of 0 is valid and equals the default.
const paramRange kInt5722 = {
    0,
    2147483646,
    PARAM_KEEP,
    {5722,
     LOG_ERR,
     "%s: File %s ending at line %d: Value <%s> of %s is not zero or a positive integer.",
     MA_VK,
     {0, 0, 0}}};
// SIM_CPU_FACTOR goes to 0 on an unrecognized text. The rule matches kFlag6210z except for the
// message number, under which the log entry is found.
const paramFlag kFlag6269 = {1,
                             0,
                             0,
                             false,
                             {6269,
                              LOG_ERR,
                              PARAM_P "Value <%s> for keyword %s is not recognized. %s is ignored.",
                              MA_VKK,
                              {0, 0, 0}}};
// The keyword stands in the text, so only the value is passed. An unrecognized text gives 0 and
// the extended notification stays off.
const paramFlag kFlag5600 = {
    1,
    0,
    0,
    false,
    {5600,
     LOG_ERR,
     PARAM_P "unrecognizable value <%s> for the keyword EXTEND_JOB_EXCEPTION_NOTIFY; feature disabled",
     MA_V,
     {0, 0, 0}}};
// The message promises N for an unrecognized text, and the 0 in third place carries that out. It
// is one of three rules with message number 6270; the other two leave 1 or the old value instead.
const paramFlag kFlag6270d = {
    1,
    0,
    0,
    false,
    {6270,
     LOG_ERR,
     PARAM_P "RUN_TIME_DECAY <%s> is not one of the valid values y|Y|n|N; Parameter set to N.",
     MA_V,
     {0, 0, 0}}};
// Accepts 1 to 10000. ADVRSV_USER_LIMIT = 20000 is refused and becomes 100, not 10000. The 100
// appears as refusal value, as message number and as row default, and the message is right only
// while they agree.
const paramRange kInt6279 = {
    1,
    10000,
    100,
    {6279,
     LOG_ERR,
     PARAM_P
     "Value <%s> of %s is not a positive integer between %d and %d; ignored. Default value %d will be used.",
     MA_VKNNN,
     {1, 10000, 100}}};
// A delay of 0 is accepted, so the default has to be something below it: -1 marks a PREEMPT_DELAY
// that is missing or was refused.
const paramRange kInt5501 = {
    0,
    2147483646,
    -1,
    {5501,
     LOG_ERR,
     PARAM_P "Value <%s> of <%s> must be a non-negative integer between 0 and %d. Ignored.",
     MA_VKN,
     {2147483646, 0, 0}}};
// JOB_PREPROC_TIMEOUT keeps its old value on refusal, as kInt5489 does for the post-processing
// timeout. A timeout of 0 is refused, because the range begins at 1.
const paramRange kInt6286 = {
    1,
    2147483646,
    PARAM_KEEP,
    {6286,
     LOG_ERR,
     PARAM_P "Value <%s> of <%s> must be a positive integer between 1 and %d. Ignored.",
     MA_VKN,
     {2147483646, 0, 0}}};
// Used through hEventFlag, not hFlag. The row default is -1, so the field can tell a file without
// INCLUDE_DETAIL_REASONS (-1) from a clear no (0) and from a yes or an unrecognized text (1).
const paramFlag kFlag5916d = {
    1,
    0,
    1,
    false,
    {5916, LOG_ERR, PARAM_P "INCLUDE_DETAIL_REASONS value <%s> unrecognizable; ignored", MA_V, {0, 0, 0}}};
// For ZQ_RES_UPDATE_INTERVAL. The accepted values start at 1, and a refused text leaves the
// default 2147483647 or the value of an earlier section.
const paramRange kInt6223 = {
    1,
    2147483646,
    PARAM_KEEP,
    {6223,
     LOG_ERR,
     PARAM_P "Value <%s> of <%s> must be a positive integer between 0 and %d. Ignored.",
     MA_VKN,
     {2147483646, 0, 0}}};
// Used by two keywords that fill the same field depJobsEval: DEP_JOBS_EVAL (187) and
// EVALUATE_JOB_DEPENDENCY (204). When both are valid in one section, the one applied later, 204,
// wins regardless of their order in the file. With PARAM_KEEP, a refused value of 204 leaves the
// result of 187 in place.
const paramRange kInt6224 = {
    1,
    2147483646,
    PARAM_KEEP,
    {6224,
     LOG_ERR,
     PARAM_P "Value <%s> of <%s> must be a positive integer between 1 and %d. Ignored.",
     MA_VKN,
     {2147483646, 0, 0}}};
// The keyword JOB_SWITCH2_EVENT fills the field switch2Event. Its message number 5916 also belongs
// to kFlagStream and kFlag5916d, so the wording has to name the keyword.
const paramFlag kFlag5916s = {
    1,
    0,
    0,
    false,
    {5916, LOG_ERR, PARAM_P "JOB_SWITCH2_EVENT value <%s> unrecognizable; ignored", MA_V, {0, 0, 0}}};
// PARAM_KEEP differs from the default 0 only when a file has several Parameters sections: a
// SCHED_PER_JOB_SORT of Y in the first survives a misspelled one in the second.
const paramFlag kFlag6298 = {1,
                             0,
                             PARAM_KEEP,
                             false,
                             {6298,
                              LOG_ERR,
                              PARAM_P "Value <%s> for keyword %s is not recognized. %s is ignored.",
                              MA_VKK,
                              {0, 0, 0}}};
// Like kFlagYesOnly it has true in fourth place, but it comes with a message of its own. Its text
// equals that of kFlag6237, yet the two cannot be exchanged: that rule keeps the old value and has
// false there.
const paramFlag kFlag6294 = {
    1,
    0,
    0,
    true,
    {6294, LOG_ERR, PARAM_P "incorrect value <%s> for the keyword %s; ignored", MA_VK, {0, 0, 0}}};
// Shares number and text with kInt6295t, but falls back to 5. The 5 is needed three times: as
// refusal value, as the number printed after "default value", and as default in the row of
// VC_JOB_DISPATCH_RETRY_NUM.
const paramRange kInt6295 = {
    0,
    2147483646,
    5,
    {6295,
     LOG_WARNING,
     PARAM_P "Value <%s> of %s must be 0 or a positive integer; setting to the default value (%d).",
     MA_VKN,
     {5, 0, 0}}};
// With both the lowest accepted value and the fallback at 0, VC_JOBVM_RESTORE_DELAY_TIME = -3 ends
// at 0 with a warning, and an explicit 0 ends there without one.
const paramRange kInt6296 = {
    0,
    2147483646,
    0,
    {6296,
     LOG_WARNING,
     PARAM_P "Value <%s> of %s must be 0 or a positive integer; setting to the default value (%d).",
     MA_VKN,
     {0, 0, 0}}};
// QZSHIFT_MODIFY_RUSAGE leaves the field untouched on an unrecognized text, so the outcome depends
// on what was there before: the default 0 or an earlier section's value.
const paramFlag kFlag5503 = {
    1,
    0,
    PARAM_KEEP,
    false,
    {5503, LOG_ERR, PARAM_P "QZSHIFT_MODIFY_RUSAGE value <%s> is unrecognizable. Ignored.", MA_V, {0, 0, 0}}};
// Falls back to 1 because RUK_SLOTBASED_VELOCITY_SLA is on by default. The text is the same as in
// kFlag6270m, where an unrecognized value stores nothing at all.
const paramFlag kFlag6270r = {1,
                              0,
                              1,
                              false,
                              {6270,
                               LOG_ERR,
                               PARAM_P "Value <%s> for keyword %s is not recognized. %s is ignored.",
                               MA_VKK,
                               {0, 0, 0}}};
// Only a recognized yes changes RELEASE_MEM_FOR_SUSP_JOBS, since no and unrecognized texts are
// both PARAM_KEEP. The field is thus 1 after any section with a yes, and otherwise stays at its
// default 0. It differs from kFlagYesKeep by carrying a message, logged as a warning.
const paramFlag kFlag6270m = {1,
                              PARAM_KEEP,
                              PARAM_KEEP,
                              false,
                              {6270,
                               LOG_WARNING,
                               PARAM_P "Value <%s> for keyword %s is not recognized. %s is ignored.",
                               MA_VKK,
                               {0, 0, 0}}};
// An unrecognized text is logged as a warning, not as an error like most flag rules, and sets the
// field to its default 0.
const paramFlag kFlag6304 = {1,
                             0,
                             0,
                             false,
                             {6304,
                              LOG_WARNING,
                              PARAM_P "STRIPING_WITH_MINIMUM_NETWORK value <%s> unrecognizable; ignored",
                              MA_V,
                              {0, 0, 0}}};
// MAX_PROTOCOL_INSTANCES has -1 as default and as refusal value. As 0 is refused, a stored value
// above 0 means that the file gave a valid number.
const paramRange kInt6303 = {1,
                             2147483646,
                             -1,
                             {6303,
                              LOG_WARNING,
                              PARAM_P "Value <%s> of %s is not a positive integer between 1 and %d; ignored",
                              MA_VKN,
                              {2147483646, 0, 0}}};
// The copy of kInt6295 for VC_TIMEOUT_WAITING_NBD_START, with 1800 instead of 5. A separate
// constant is needed because the fallback is part of the rule and is also printed by the message.
const paramRange kInt6295t = {
    0,
    2147483646,
    1800,
    {6295,
     LOG_WARNING,
     PARAM_P "Value <%s> of %s must be 0 or a positive integer; setting to the default value (%d).",
     MA_VKN,
     {1800, 0, 0}}};
// The same range and fallback as kInt5710, for MAX_CONCURRENT_QUERY instead of
// MAX_CONCURRENT_JOB_QUERY. The blanks before PARAM_P are part of the message text. Values from 1
// to 100 pass, and a refused one gives 2147483647.
const paramRange kInt5711 = {1,
                             100,
                             2147483647,
                             {5711,
                              LOG_ERR,
                              "                                       " PARAM_P
                              "Value <%s> of %s is not a positive integer between %d and %d; ignored",
                              MA_VKNN,
                              {1, 100, 0}}};
// Has true in fourth place like kFlagYesOnly, but PARAM_KEEP for an unrecognized text, so
// IGNORE_HOSTNAME_CHECK then stays as it was. The rule holds no message text.
const paramFlag kFlagHostname = {1, 0, PARAM_KEEP, true, {0, LOG_ERR, nullptr, MA_NONE, {0, 0, 0}}};

}  // namespace

// Rows name their target as a byte offset into parameterInfo, so one handler can fill many fields.
// The offset carries no type: the PF_ column has to match the field's declared type, as with
// PF_INT64 for exceptReplayPeriod among PF_INT rows. The rule column likewise takes ranges, flag
// rules and offsets alike, so a row must pair its handler with the kind of rule that handler
// reads; the compiler does not check either match.
#define F(field) offsetof(parameterInfo, field)
// Offset 0 is also the offset of the record's first member, so it is PF_NONE, not this value, that
// marks a row without a field. In the table below the position of a row is its keyword number and
// the numbers in the comments are not checked: inserting a row shifts those after it and changes
// the order of application. Rows may share a field, as 17 and 152 do with maxPreexecRetry, and
// there the higher number has the last word.
#define NOF 0

const paramKeyRow paramKeyTable_[PARAM_KEY_COUNT] = {
    /*   0 */ {"VQB_MANAGER", hManager, PF_NONE, NOF, 0, nullptr},
    /*   1 */ {"DEFAULT_QUEUE", hText, PF_TEXT, F(defaultQueue), 0, nullptr},
    /*   2 */ {"DEFAULT_HOST_SPEC", hText, PF_TEXT, F(defaultHostSpec), 0, nullptr},
    /*   3 */ {"DEFAULT_PROJECT", hDefaultProject, PF_TEXT, F(defaultProject), 0, nullptr},
    /*   4 */ {"JOB_ACCEPT_INTERVAL", hInt, PF_INT, F(jobAcceptInterval), 2147483647, &kInt5067},
    /*   5 */ {"PG_SUSP_IT", hInt, PF_INT, F(pgSuspIt), 2147483647, &kInt5067},
    /*   6 */ {"HBD_SLEEP_TIME", hIntGroup, PF_INT, F(hbdSleepTime), 2147483647, &kGroupLo1},
    /*   7 */ {"CLEAN_PERIOD", hIntGroup, PF_INT, F(cleanPeriod), 2147483647, &kGroupLo1},
    /*   8 */ {"MAX_RETRY", hIntGroup, PF_INT, F(maxRetry), 2147483647, &kGroupLo1},
    /*   9 */ {"NBD_SLEEP_TIME", hIntGroup, PF_INT, F(nbdSleepTime), 2147483647, &kGroupLo1},
    /*  10 */ {"MAX_JOB_NUM", hIntGroup, PF_INT, F(maxJobNum), 2147483647, &kGroupLo1},
    /*  11 */ {"RETRY_INTERVAL", hIntGroup, PF_INT, F(retryInterval), 2147483647, &kGroupLo1},
    /*  12 */ {"MAX_NBD_FAIL", hIntGroup, PF_INT, F(maxNbdFail), 2147483647, &kGroupLo1},
    /*  13 */ {"HIST_HOURS", hHistHours, PF_FLOAT, F(histHours), 2147483648.0, nullptr},
    /*  14 */ {"PREEM_PERIOD", hIntGroup, PF_INT, F(preemPeriod), 2147483647, &kGroupLo1},
    /*  15 */ {"NQS_QUEUES_FLAGS", hIntGroup, PF_INT, F(nqsQueuesFlags), 2147483647, &kGroupLo1},
    /*  16 */ {"NQS_REQUESTS_FLAGS", hIntGroup, PF_INT, F(nqsRequestsFlags), 2147483647, &kGroupLo1},
    /*  17 */ {"MAX_PREEXEC_RETRY", hIntGroup, PF_INT, F(maxPreexecRetry), 2147483647, &kGroupLo1},
    /*  18 */ {"VQB_ENABLE_PJS", hIntGroup, PF_NONE, NOF, 2147483647, &kGroupLo1},
    /*  19 */ {"RUN_TIME_FACTOR", hFloat, PF_FLOAT, F(runTimeFactor), 2147483648.0, &kFactor},
    /*  20 */ {"WAIT_TIME_FACTOR", hFloat, PF_FLOAT, F(waitTimeFactor), 2147483648.0, &kFactor},
    /*  21 */ {"RUN_JOB_FACTOR", hFloat, PF_FLOAT, F(runJobFactor), 2147483648.0, &kFactor},
    /*  22 */ {"EEVENT_CHK_INTVL", hIntGroup, PF_INT, F(eeventChkIntvl), 2147483647, &kGroupLo1},
    /*  23 */ {"RUSAGE_UPDATE_RATE", hIntGroup, PF_INT, F(rusageUpdateRate), 2147483647, &kGroupLo1},
    /*  24 */ {"RUSAGE_UPDATE_PERCENT", hIntGroup, PF_INT, F(rusageUpdatePercent), 2147483647, &kGroupLo1},
    /*  25 */ {"COND_CHECK_TIME", hIntGroup, PF_INT, F(condCheckTime), 2147483647, &kGroupLo1},
    /*  26 */ {"MAX_NBD_CONNS", hIntGroup, PF_INT, F(maxNbdConns), 2147483647, &kGroupLo1},
    /*  27 */ {"EVENT_WATCH_TIME", hIntGroup, PF_INT, F(eventWatchTime), 2147483647, &kGroupLo1},
    /*  28 */ {"MAX_SCHED_STAY", hIntGroup, PF_INT, F(maxSchedStay), 2147483647, &kGroupLo1},
    /*  29 */ {"FRESH_PERIOD", hIntGroup, PF_INT, F(freshPeriod), 2147483647, &kGroupLo1},
    /*  30 */ {"RSCHED_INTERVAL", hIntGroup, PF_INT, F(rschedInterval), 2147483647, &kGroupLo1},
    /*  31 */ {"PREEMPT_FOR", hPreemptFor, PF_INT, F(preemptFor), 0, nullptr},
    /*  32 */ {"CPU_TIME_FACTOR", hFloat, PF_FLOAT, F(cpuTimeFactor), 2147483648.0, &kFactor},
    /*  33 */ {"FY_START", hIntGroup, PF_INT, F(fyStart), 2147483647, &kGroupLo1},
    /*  34 */ {"MAX_JOB_ARRAY_SIZE", hIntGroup, PF_INT, F(maxJobArraySize), 2147483647, &kGroupLo1},
    /*  35 */ {"EXCEPT_REPLAY_PERIOD", hIntGroup, PF_INT64, F(exceptReplayPeriod), 2147483647, &kGroupLo1},
    /*  36 */ {"DISABLE_UACCT_MAP", hFlag, PF_INT, F(disableUacctMap), 0, &kFlag5068},
    /*  37 */ {"JOB_TERMINATE_INTERVAL", hIntGroup, PF_INT, F(jobTerminateInterval), 2147483647, &kGroupLo1},
    /*  38 */ {"ENFORCE_FAIRSHARE_PROJ", hFlag, PF_INT, F(enforceFairshareProj), 0, &kFlag5069},
    /*  39 */ {"JOB_RUN_TIMES", hIntGroup, PF_INT, F(runTimesPerJob), 2147483647, &kGroupLo1},
    /*  40 */ {"DB_DEFAULT_INTVAL", hIntGroup, PF_INT, F(dbDefaultIntval), 5, &kGroupLo1},
    /*  41 */ {"DB_HJOB_COUNT_INTVAL", hIntGroup, PF_INT, F(dbHjobCountIntval), 2147483647, &kGroupLo1},
    /*  42 */ {"DB_QJOB_COUNT_INTVAL", hIntGroup, PF_INT, F(dbQjobCountIntval), 2147483647, &kGroupLo1},
    /*  43 */ {"DB_UJOB_COUNT_INTVAL", hIntGroup, PF_INT, F(dbUjobCountIntval), 2147483647, &kGroupLo1},
    /*  44 */ {"DB_JOB_RES_USAGE_INTVAL", hIntGroup, PF_INT, F(dbJobRusageIntval), 2147483647, &kGroupLo1},
    /*  45 */ {"DB_LOAD_INTVAL", hIntGroup, PF_INT, F(dbLoadIntval), 60, &kGroupLo1},
    /*  46 */ {"DB_JOB_INFO_INTVAL", hIntGroup, PF_INT, F(dbJobInfoIntval), 2147483647, &kGroupLo1},
    /*  47 */ {"JOB_DEP_LAST_SUB", hIntGroup, PF_INT, F(jobDepLastSub), 0, &kGroupLo0},
    /*  48 */ {"DB_SELECT_LOAD", hDbSelectLoad, PF_TEXT, F(dbSelectLoad), 0, nullptr},
    /*  49 */ {"CHECK_PROJECT_UGRPMEMBERSHIP", hFlag, PF_INT, F(checkProjectUgrpMembership), 0, &kFlagSilent},
    /*  50 */ {"JOB_SYN_JGRP", hIntGroup, PF_INT, F(jobSynJgrp), 0, &kGroupLo1},
    /*  51 */ {"JOB_SPOOL_DIR", hSpoolDir, PF_TEXT, F(jobSpoolDir), 0, nullptr},
    /*  52 */ {"MAX_USER_PRIORITY", hIntGroup, PF_INT, F(maxUserPriority), -1, &kGroupLo1},
    /*  53 */ {"JOB_PRIORITY_OVER_TIME", hPriorityOverTime, PF_INT, F(jobPriorityOverTimeValue), -1, nullptr},
    /*  54 */ {"ENABLE_AUTOADJUST", hObsolete, PF_INT, F(enableAutoadjust), 0, nullptr},
    /*  55 */ {"AUTOADJUST_AT_NUM_PEND", hObsolete, PF_INT, F(autoadjustAtNumPend), -1, nullptr},
    /*  56 */ {"AUTOADJUST_AT_PERCENT", hObsolete, PF_FLOAT, F(autoadjustAtPercent), -1.0, nullptr},
    /*  57 */
    {"SHARED_RESOURCE_UPDATE_FACTOR", hInt, PF_INT, F(sharedResourceUpdateFactor), 2147483647, &kInt5459u},
    /*  58 */ {"JOB_ATTA_DIR", hAttaDir, PF_TEXT, F(jobAttaDir), 0, nullptr},
    /*  59 */ {"MAX_JOB_MSG_NUM", hIntGroup, PF_INT, F(maxJobMsgNum), 2147483647, &kGroupLo0},
    /*  60 */ {"MAX_JOB_ATTA_SIZE", hIntGroup, PF_INT, F(maxJobAttaSize), 2147483647, &kGroupLo0},
    /*  61 */ {"SCHE_RAW_LOAD", hFlag, PF_INT, F(scheRawLoad), 0, &kFlagSilent},
    /*  62 */ {"HBD_REFRESH_TIME", hHbdRefresh, PF_INT, F(hbdRefreshTime), 5, nullptr},
    /*  63 */ {"FL_RUSAGE_UPDATE_INTERVAL", hIntGroup, PF_INT, F(flRusageUpdateInterval), -1, &kGroupLo1},
    /*  64 */ {"PRE_EXEC_DELAY", hIntGroup, PF_INT, F(preExecDelay), 2147483647, &kGroupLo1},
    /*  65 */ {"SYSTEM_MAPPING_ACCOUNT", hTextSoft, PF_TEXT, F(systemMappingAccount), 0, nullptr},
    /*  66 */ {"EVENT_UPDATE_INTERVAL", hInt, PF_INT, F(eventUpdateInterval), -1, &kIntEvUpd},
    /*  67 */ {"SLOT_RESOURCE_RESERVE", hSlotResReserve, PF_INT, F(resourceReservePerSlot), 0, nullptr},
    /*  68 */ {"COMMITTED_RUN_TIME_FACTOR", hFloat, PF_FLOAT, F(committedRunTimeFactor), 0.0, &kFactor},
    /*  69 */ {"ENABLE_HIST_RUN_TIME", hFlag, PF_INT, F(enableHistRunTime), 0, &kFlag5074},
    /*  70 */ {"PREEMPTABLE_RESOURCES", hText, PF_TEXT, F(preemptableResources), 0, nullptr},
    /*  71 */ {"MAX_JOBID", hMaxJobId, PF_INT, F(maxJobId), 2147483647, nullptr},
    /*  72 */ {"MAX_ACCT_ARCHIVE_FILE", hInt, PF_INT, F(maxAcctArchiveFile), -1, &kInt5459m},
    /*  73 */ {"ACCT_ARCHIVE_SIZE", hInt, PF_INT, F(acctArchiveSize), -1, &kInt5459m},
    /*  74 */ {"ACCT_ARCHIVE_AGE", hInt, PF_INT, F(acctArchiveAge), -1, &kInt5459m},
    /*  75 */ {"PREEMPTION_WAIT_TIME", hInt, PF_INT, F(preemptionWaitTime), 2147483647, &kInt5075},
    /*  76 */ {"FL_RECLAIM_DELAY", hIntGroup, PF_INT, F(flReclaimDelay), 10, &kGroupLo1},
    /*  77 */
    {"RESOURCE_RESERVE_PER_SLOT", hResReservePerSlot, PF_INT, F(resourceReservePerSlot), 0, nullptr},
    /*  78 */ {"CHUNK_JOB_DURATION", hIntGroup, PF_INT, F(chunkJobDuration), -1, &kGroupLo1},
    /*  79 */
    {"JOB_SCHEDULING_INTERVAL", hSchedInterval, PF_INT, F(jobSchedulingInterval), 2147483647, nullptr},
    /*  80 */
    {"PEND_REASON_UPDATE_INTERVAL", hInt, PF_INT, F(pendReasonUpdateInterval), 2147483647, &kInt5468},
    /*  81 */ {"PEND_REASON_MAX_JOBS", hInt, PF_INT, F(pendReasonMaxJobs), 2147483647, &kInt5469},
    /*  82 */ {"ENABLE_USER_RESUME", hFlag, PF_INT, F(enableUserResume), 0, &kFlag5109},
    /*  83 */ {"USER_ADVANCE_RESERVATION", hUserAdvRsv, PF_INT, F(userAdvanceReservation), 0, nullptr},
    /*  84 */
    {"FL_PENDING_REASON_UPDATE_INTERVAL", hInt, PF_INT, F(flPendingReasonUpdateInterval), 2147483647,
     &kInt5470},
    /*  85 */ {"FL_PENDING_REASON_PKG_SIZE", hInt, PF_INT, F(flPendingReasonPkgSize), 2147483647, &kInt5471},
    /*  86 */
    {"PEND_REASON_UPDATEALL_INTERVAL", hInt, PF_INT, F(pendReasonUpdateallInterval), 2147483647, &kIntUpdAll},
    /*  87 */ {"NO_PREEMPT_RUN_TIME", hNoPreemptTime, PF_INT, F(noPreemptRunTime), -1, &kRunTimePercent},
    /*  88 */
    {"NO_PREEMPT_FINISH_TIME", hNoPreemptTime, PF_INT, F(noPreemptFinishTime), -1, &kFinishTimePercent},
    /*  89 */ {"ACCT_ARCHIVE_TIME", hAcctArchiveTime, PF_TEXT, F(acctArchiveTime), 0, nullptr},
    /*  90 */ {"NQS_UPDATE_INTERVAL", hIntGroup, PF_NONE, NOF, 2147483647, &kGroupLo1},
    /*  91 */ {"ABS_RUNLIMIT", hFlag, PF_INT, F(absRunlimit), 0, &kFlag5472},
    /*  92 */ {"JOB_EXIT_RATE_DURATION", hInt, PF_INT, F(jobExitRateDuration), 2147483647, &kInt5067},
    /*  93 */ {"ALERTER_TRIGGER_DURATION", hInt, PF_INT, F(alerterTriggerDuration), 2147483647, &kInt5067},
    /*  94 */ {"MAX_JOBINFO_QUERY_PERIOD", hInt, PF_INT, F(maxJobinfoQueryPeriod), 2147483647, &kInt5459u},
    /*  95 */ {"SUB_TRY_INTERVAL", hInt, PF_INT, F(subTryInterval), 2147483647, &kInt5700},
    /*  96 */ {"MAX_PEND_JOBS", hInt, PF_INT, F(maxPendJobs), 2147483647, &kInt5701},
    /*  97 */ {"MAX_CONCURRENT_JOB_QUERY", hInt, PF_INT, F(maxConcurrentJobQuery), 2147483647, &kInt5710},
    /*  98 */ {"MIN_SWITCH_PERIOD", hInt, PF_INT, F(minSwitchPeriod), 0, &kInt5480},
    /*  99 */ {"CONDENSE_PENDING_REASONS", hCondense, PF_INT, F(condensePendingReasons), 0, nullptr},
    /* 100 */ {"PARALLEL_SCHED_BY_SLOT", hFlag, PF_INT, F(parallelSchedBySlot), 0, &kFlag5077},
    /* 101 */ {"JOB_POSITION_CONTROL_BY_ADMIN", hFlag, PF_INT, F(jobPositionControlByAdmin), 0, &kFlag5482},
    /* 102 */ {"DETECT_IDLE_JOB_AFTER", hInt, PF_INT, F(detectIdleJobAfter), 0, &kInt5067z},
    /* 103 */ {"USE_SYMBOLIC_JOB_PRIORITY", hFlag, PF_INT, F(useSymbolicJobPriority), 0, &kFlag5069a},
    /* 104 */ {"JOB_PRIORITY_MAPPING_ROUNDING", hFlag, PF_INT, F(jobPriorityMappingRounding), 1, &kFlag5069b},
    /* 105 */ {"JOB_PRIORITY_MAPPING", hText, PF_TEXT, F(jobPriorityMapping), 0, nullptr},
    /* 106 */ {"MAX_INFO_DIRS", hInt, PF_INT, F(maxInfoDirs), 0, &kInt5909},
    /* 107 */ {"HBD_QUERY_CPUS", hQueryCpus, PF_TEXT, F(hbdQueryCpus), 0, nullptr},
    /* 108 */ {"DEFAULT_APPLICATION", hText, PF_TEXT, F(defaultApplication), 0, nullptr},
    /* 109 */ {"ENABLE_EVENT_STREAM", hFlag, PF_INT, F(enableEventStream), 0, &kFlagStream},
    /* 110 */ {"EVENT_STREAM_FILE", hEventStreamFile, PF_TEXT, F(eventStreamFile), 0, nullptr},
    /* 111 */ {"MAX_EVENT_STREAM_SIZE", hMaxEventStreamSize, PF_INT, F(maxEventStreamSize), 0, nullptr},
    /* 112 */ {"VQB_SYNC_HOST_STAT_KIO", hSyncHostStat, PF_INT, F(syncHostStatKio), 1, nullptr},
    /* 113 */ {"ENABLE_DEFAULT_RUK_SLA", hDefaultRukSla, PF_TEXT, F(enableDefaultRukSla), 0, nullptr},
    /* 114 */ {"SLA_TIMER", hInt, PF_INT, F(slaTimer), -1, &kInt5911},
    /* 115 */ {"HBD_RUK_TIME2LIVE", hInt, PF_INT, F(hbdRukTime2live), -1, &kInt5912},
    /* 116 */ {"HBD_RUK_READ_TIMEOUT", hInt, PF_INT, F(hbdRukReadTimeout), -1, &kInt5914},
    /* 117 */ {"HBD_RUK_CONNECT_TIMEOUT", hInt, PF_INT, F(hbdRukConnectTimeout), -1, &kInt5913},
    /* 118 */ {"VQB_CLEAN_PDONE_TIMEOUT", hCleanPdone, PF_NONE, NOF, 0, nullptr},
    /* 119 */ {"HBD_USE_RUK_MXJ", hUseRukMxj, PF_INT, F(hbdUseRukMxj), 0, nullptr},
    /* 120 */ {"HBD_RUK_RECLAIM_BY_QUEUE", hFlag, PF_INT, F(hbdRukReclaimByQueue), 0, &kFlagYesOnly},
    /* 121 */ {"DEFAULT_SLA_VELOCITY", hInt, PF_INT, F(defaultSlaVelocity), 0, &kInt5917},
    /* 122 */ {"MAX_JOB_NAME_DEP", hIntGroup, PF_INT, F(maxJobNameDep), 2147483647, &kGroupLo1},
    /* 123 */ {"GLOBAL_EXIT_RATE", hGlobalExitRate, PF_FLOAT, F(globalExitRate), 2147483648.0, nullptr},
    /* 124 */ {"ENABLE_EXIT_RATE_PER_SLOT", hFlag, PF_INT, F(enableExitRatePerSlot), 0, &kFlag5494},
    /* 125 */ {"EXIT_RATE_TYPE", hExitRateType, PF_TEXT, F(exitRateType), 0, nullptr},
    /* 126 */ {"SCHED_METRIC_ENABLE", hFlag, PF_INT, F(schedMetricEnable), 0, &kFlag5483},
    /* 127 */
    {"SCHED_METRIC_SAMPLE_PERIOD", hSchedMetricPeriod, PF_INT, F(schedMetricSamplePeriod), 60, nullptr},
    /* 128 */ {"NEWJOB_REFRESH", hFlag, PF_INT, F(newjobRefresh), 0, &kFlag6210z},
    /* 129 */
    {"VQB_STOP_ASKING_LICENSES_TO_VQ", hFlag, PF_INT, F(stopAskingLicensesToVq), 1, &kFlagStopAsking},
    /* 130 */ {"DEFAULT_JOBGROUP", hDefaultJobgroup, PF_TEXT, F(defaultJobgroup), 0, nullptr},
    /* 131 */
    {"SWRUN_UPDATE_SUMMARY_INTERVAL", hInt, PF_INT, F(swrunUpdateSummaryInterval), 2147483647, &kInt5921},
    /* 132 */
    {"SWRUN_UPDATE_SUMMARY_BY_TASK", hInt, PF_INT, F(swrunUpdateSummaryByTask), 2147483647, &kInt5922},
    /* 133 */ {"SWRUN_REQUEUE_LIMIT", hInt, PF_INT, F(swrunMaxRequeue), 2147483647, &kInt5923},
    /* 134 */ {"SWRUN_MAX_TASKS", hInt, PF_INT, F(swrunMaxTasks), 2147483647, &kInt5924},
    /* 135 */ {"SWRUN_MAX_RUNTIME", hSwrunMaxRuntime, PF_INT, F(swrunMaxRuntime), 2147483647, &kInt5925t},
    /* 136 */ {"SWRUN_ACCT_DIR", hSwrunAcctDir, PF_TEXT, F(swrunAcctDir), 0, nullptr},
    /* 137 */ {"PREEMPT_JOBTYPE", hPreemptJobtype, PF_INT, F(preemptJobtype), 0, nullptr},
    /* 138 */ {"JOB_RUNLIMIT_RATIO", hInt, PF_INT, F(runlimitRatio), 0, &kInt5488},
    /* 139 */ {"JOB_INCLUDE_POSTPROC", hFlag, PF_INT, F(jobIncludePostproc), 0, &kFlag6210k},
    /* 140 */ {"JOB_POSTPROC_TIMEOUT", hInt, PF_INT, F(jobPostprocTimeout), 2147483647, &kInt5489},
    /* 141 */ {"SWRUN_RETRY_LIMIT", hInt, PF_INT, F(swrunRetryLimit), 2147483647, &kInt5927},
    /* 142 */ {"JOB_GROUP_CLEAN", hFlag, PF_INT, F(jobGroupClean), 0, &kFlag6215},
    /* 143 */ {"MAX_JOB_PREEMPT", hInt, PF_INT, F(maxJobPreempt), 2147483647, &kInt5928},
    /* 144 */ {"MAX_JOB_REQUEUE", hInt, PF_INT, F(maxRequeuePerJob), 2147483647, &kInt5931},
    /* 145 */ {"SLOT_RESERVE_JLU_QLIMIT", hFlag, PF_INT, F(slotReserveJluQlimit), 0, &kFlag6217},
    /* 146 */
    {"THRESHOLD_JOBS_DISPATCHED_PER_SESSION", hInt, PF_INT, F(thresholdJobsDispatchedPerSession), 2147483647,
     &kInt6218},
    /* 147 */ {"EXPIRED_TIME", hExpiredTime, PF_INT, F(expiredTime), -1, nullptr},
    /* 148 */ {"USE_SUSP_SLOTS", hFlag, PF_INT, F(useSuspSlots), 1, &kFlag6220},
    /* 149 */ {"MAX_EVENT_STREAM_FILE_NUMBER", hInt, PF_INT, F(maxEventStreamFileNumber), 10, &kInt6228},
    /* 150 */
    {"PRIVILEGED_USER_FORCE_QZCANCEL", hFlag, PF_INT, F(privilegedUserForceQzcancel), 0, &kFlagYesKeep},
    /* 151 */ {"SWRUN_MAX_RUNLIMIT", hInt, PF_INT, F(swrunMaxRuntime), 2147483647, &kInt5925},
    /* 152 */ {"REMOTE_MAX_PREEXEC_RETRY", hIntGroup, PF_INT, F(maxPreexecRetry), 2147483647, &kGroupLo1},
    /* 153 */ {"LOCAL_MAX_PREEXEC_RETRY", hIntGroup, PF_INT, F(localMaxPreexecRetry), 2147483647, &kGroupLo1},
    /* 154 */ {"ENABLE_HOST_INTERSECTION", hHostIntersection, PF_INT, F(enableHostIntersection), 0, nullptr},
    /* 155 */ {"ENFORCE_ONE_UG_LIMITS", hFlag, PF_INT, F(enforceOneUgLimits), 0, &kFlag6240},
    /* 156 */ {"LOG_RUNTIME_EST_EXCEEDED", hFlag, PF_INT, F(logRuntimeEstExceeded), 1, &kFlag6237},
    /* 157 */ {"COMPUTE_UNIT_TYPES", hComputeUnitTypes, PF_TEXT, F(computeUnitTypes), 0, nullptr},
    /* 158 */
    {"FAIRSHARE_ADJUSTMENT_FACTOR", hFloat, PF_FLOAT, F(fairshareAdjustmentFactor), 2147483648.0, &kFactor},
    /* 159 */
    {"FL_PLUGIN_SCHEDULE_ENHANCE", hFlPluginEnhance, PF_INT, F(flPluginScheduleEnhance), 0, nullptr},
    /* 160 */ {"FL_PLUGIN_UPDATE_INTERVAL", hInt, PF_INT, F(flPluginUpdateInterval), 0, &kInt5722},
    /* 161 */ {"SIM_CPU_FACTOR", hFlag, PF_INT, F(simCpuFactor), 0, &kFlag6269},
    /* 162 */ {"EXTEND_JOB_EXCEPTION_NOTIFY", hFlag, PF_INT, F(extendJobExceptionNotify), 0, &kFlag5600},
    /* 163 */
    {"PREEXEC_EXCLUDE_EXIT_VALUES", hPreexecExclude, PF_TEXT, F(preexecExcludeHostExitValues), 0, nullptr},
    /* 164 */ {"RUN_TIME_DECAY", hFlag, PF_INT, F(runTimeDecay), 0, &kFlag6270d},
    /* 165 */ {"ADVRSV_USER_LIMIT", hInt, PF_INT, F(advrsvUserLimit), 100, &kInt6279},
    /* 166 */ {"NO_PREEMPT_INTERVAL", hNoPreemptCount, PF_INT, F(noPreemptInterval), -1, &kNoPreemptInterval},
    /* 167 */
    {"MAX_TOTAL_TIME_PREEMPT", hNoPreemptCount, PF_INT, F(maxTotalTimePreempt), -1, &kMaxTotalTimePreempt},
    /* 168 */ {"STRICT_UG_CONTROL", hFlag, PF_INT, F(strictUgControl), 0, &kFlag6237},
    /* 169 */ {"DEFAULT_USER_GROUP", hTextSoft, PF_TEXT, F(defaultUserGroup), 0, nullptr},
    /* 170 */ {"ENFORCE_UG_TREE", hFlag, PF_INT, F(enforceUgTree), 0, &kFlag6237},
    /* 171 */
    {"PREEXEC_EXCLUDE_HOST_EXIT_VALUES", hPreexecExclude, PF_TEXT, F(preexecExcludeHostExitValues), 0,
     nullptr},
    /* 172 */ {"MOCK_PARAM_A", hIntGroup, PF_NONE, NOF, 2147483647, &kGroupLo1},
    /* 173 */ {"MOCK_PARAM_B", hIntGroup, PF_NONE, NOF, 2147483647, &kGroupLo1},
    /* 174 */ {"MOCK_PARAM_C", hIntGroup, PF_NONE, NOF, 2147483647, &kGroupLo1},
    /* 175 */ {"PREEMPT_DELAY", hInt, PF_INT, F(preemptDelay), -1, &kInt5501},
    /* 176 */ {"JOB_PREPROC_TIMEOUT", hInt, PF_INT, F(jobPreprocTimeout), 2147483647, &kInt6286},
    /* 177 */ {"ALLOW_EVENT_TYPE", hAllowEventType, PF_TEXT, F(allowEventType), 0, nullptr},
    /* 178 */ {"RUNTIME_LOG_INTERVAL", hRuntimeLogInterval, PF_INT, F(runtimeLogInterval), -1, nullptr},
    /* 179 */ {"GROUP_PEND_JOBS_BY", hEventText, PF_TEXT, F(groupPendJobsBy), 0, nullptr},
    /* 180 */ {"PENDING_REASONS_EXCLUDE", hEventText, PF_TEXT, F(pendingReasonsExclude), 0, nullptr},
    /* 181 */ {"PENDING_TIME_RANKING", hEventText, PF_TEXT, F(pendingTimeRanking), 0, nullptr},
    /* 182 */ {"INCLUDE_DETAIL_REASONS", hEventFlag, PF_INT, F(includeDetailReasons), -1, &kFlag5916d},
    /* 183 */ {"PENDING_REASONS_TMP_DIR", hPendingTmpDir, PF_TEXT, F(pendingReasonsTmpDir), 0, nullptr},
    /* 184 */ {"REMOVE_HUNG_JOBS_FOR", hRemoveHung, PF_TEXT, F(removeHungJobsForStr), 0, nullptr},
    /* 185 */ {"ZQ_RES_RATIO", hZqResRatio, PF_TEXT, F(zqResRatio), 0, nullptr},
    /* 186 */ {"ZQ_RES_UPDATE_INTERVAL", hInt, PF_INT, F(zqResUpdateInterval), 2147483647, &kInt6223},
    /* 187 */ {"DEP_JOBS_EVAL", hInt, PF_INT, F(depJobsEval), 2147483647, &kInt6224},
    /* 188 */ {"FWD_PEND_JOB_FACTOR", hFloat, PF_FLOAT, F(fwdPendJobFactor), 2147483648.0, &kFactor},
    /* 189 */ {"SCHEDULER_THREADS", hSchedulerThreads, PF_INT, F(schedulerThreads), 0, nullptr},
    /* 190 */ {"QZLIST_RES_REQ_DISPLAY", hResReqDisplay, PF_TEXT, F(qzlistResReqDisplay), 0, nullptr},
    /* 191 */ {"JOB_SWITCH2_EVENT", hFlag, PF_INT, F(switch2Event), 0, &kFlag5916s},
    /* 192 */ {"ENABLE_DIAGNOSE", hEnableDiagnose, PF_TEXT, F(enableDiagnose), 0, nullptr},
    /* 193 */ {"DIAGNOSE_LOGDIR", hDiagnoseLogdir, PF_TEXT, F(diagnoseLogdir), 0, nullptr},
    /* 194 */ {"FL_RESOURCE_MATCHING_CRITERIA", hText, PF_TEXT, F(flResourceMatchingCriteria), 0, nullptr},
    /* 195 */ {"EGATHER_UPDATE_INTERVAL", hInt, PF_INT, F(egatherUpdateInterval), -1, &kInt5489},
    /* 196 */ {"SCHED_PER_JOB_SORT", hFlag, PF_INT, F(schedPerJobSort), 0, &kFlag6298},
    /* 197 */ {"DEFAULT_JOB_CWD", hDefaultJobCwd, PF_TEXT, F(defaultJobCwd), 0, nullptr},
    /* 198 */ {"JOB_CWD_TTL", hJobCwdTtl, PF_INT, F(jobCwdTtl), -1, nullptr},
    /* 199 */ {"VC_PERMIT_ALTERNATIVE_RESREQ", hFlag, PF_INT, F(vcPermitAlternativeResreq), 0, &kFlag6294},
    /* 200 */ {"VC_JOB_DISPATCH_RETRY_NUM", hInt, PF_INT, F(vcJobDispatchRetryNum), 5, &kInt6295},
    /* 201 */ {"VC_JOBVM_RESTORE_DELAY_TIME", hInt, PF_INT, F(vcJobvmRestoreDelayTime), 0, &kInt6296},
    /* 202 */ {"VC_VM_MEMSIZE_STEP", hVmSize, PF_INT, F(vcVmMemsizeStep), 512, nullptr},
    /* 203 */ {"VC_VMJOB_MEM_REQ", hVmSize, PF_INT, F(vcVmjobMemReq), 1024, nullptr},
    /* 204 */ {"EVALUATE_JOB_DEPENDENCY", hInt, PF_INT, F(depJobsEval), 2147483647, &kInt6224},
    /* 205 */ {"DEFAULT_JOB_OUTDIR", hDefaultJobOutdir, PF_TEXT, F(defaultJobOutdir), 0, nullptr},
    /* 206 */ {"QZSHIFT_MODIFY_RUSAGE", hFlag, PF_INT, F(qzshiftModifyRusage), 0, &kFlag5503},
    /* 207 */ {"RESIZABLE_JOBS", hResizable, PF_INT, F(resizableJobs), 0, nullptr},
    /* 208 */ {"RUK_SLOTBASED_VELOCITY_SLA", hFlag, PF_INT, F(rukSlotbasedVelocitySla), 1, &kFlag6270r},
    /* 209 */ {"RELEASE_MEM_FOR_SUSP_JOBS", hFlag, PF_INT, F(releaseMemForSuspJobs), 0, &kFlag6270m},
    /* 210 */ {"STRIPING_WITH_MINIMUM_NETWORK", hFlag, PF_INT, F(stripingWithMinimumNetwork), 0, &kFlag6304},
    /* 211 */ {"MAX_PROTOCOL_INSTANCES", hInt, PF_INT, F(maxProtocolInstances), -1, &kInt6303},
    /* 212 */ {"JOB_DISTRIBUTE_ON_HOST", hDistribute, PF_INT, F(jobDistributeOnHost), 0, nullptr},
    /* 213 */ {"DEFAULT_RESREQ_ORDER", hResreqOrder, PF_NONE, NOF, 0, nullptr},
    /* 214 */ {"VC_TIMEOUT_WAITING_NBD_START", hInt, PF_INT, F(vcTimeoutWaitingNbdStart), 1800, &kInt6295t},
    /* 215 */ {"MAX_CONCURRENT_QUERY", hInt, PF_INT, F(maxConcurrentQuery), 2147483647, &kInt5711},
    /* 216 */ {"CLEAN_PERIOD_DONE", hIntGroup, PF_INT, F(cleanPeriodDone), 0, &kGroupLo1},
    /* 217 */ {"IGNORE_HOSTNAME_CHECK", hFlag, PF_INT, F(ignoreHostnameCheck), 0, &kFlagHostname},
};
