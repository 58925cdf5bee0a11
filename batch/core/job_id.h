// Job identifiers: a signed 64-bit value whose low 32 bits are the job
// number and bits 32 to 62 the job-array index (0 for a job that is no array
// element); -1 stands for no job. On the wire an identifier is two int
// words, the job number and the array index, which every codec splits and
// joins with the two routines here. The texts are how commands, the event
// log readers and query texts print a job.
#pragma once

#include <cstdint>

// Splits a job id into its wire words. -1 gives (-1, 0); any other id its low
// 32 bits and bits 32 to 62.
void jobId64To32(int64_t jobId, int *jobNum, int *arrayIdx);

// Joins the wire words: the high word shifted left by 32, OR the low word
// sign-extended, so that (-1, 0) gives -1 again.
void jobId32To64(int64_t *jobId, int jobNum, int arrayIdx);

// Room a caller gives vqb_jobid2str_r and vqb_jobidinstr_r.
#define VQB_JOBID_STRLEN 24
#define VQB_JOBIDINSTR_LEN 21

// "%d" of the job number (the low word read as a signed int), or "%d[%d]"
// with the array index when it is not 0; -1 gives "-1". Writes into `buf`
// (at least VQB_JOBID_STRLEN bytes) and returns it.
char *vqb_jobid2str_r(int64_t jobId, char *buf);
// The same text in the library's buffer, overwritten by the next call.
char *vqb_jobid2str(int64_t jobId);

// The whole 64-bit value in decimal, into `buf` (at least VQB_JOBIDINSTR_LEN
// bytes), which is returned.
char *vqb_jobidinstr_r(int64_t jobId, char *buf);
// The same text in the library's buffer, overwritten by the next call.
char *vqb_jobidinstr(int64_t jobId);
