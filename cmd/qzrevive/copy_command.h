// The job command text built from the command words of a submission, quoted
// for the job's shell as the batch commands always have.
#pragma once

// Builds commandBuf from the words up to the vector's null entry (the count
// plays no part). 1, or 0 after "CopyCommand: malloc() failed." when memory
// runs out.
int CopyCommand(char **words, int count);
