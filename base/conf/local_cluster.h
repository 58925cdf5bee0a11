// Which cluster the local host belongs to: the first of a list of clusters
// whose cluster file lists the local host in its Host section.
#pragma once

#include "base/conf/conf_records.h"

// Opens each cluster's file in list order ("<RUK_CONFDIR>/ruk.cluster.<name>"
// when the grid layer's directory is known, else
// "<VQD_CONFDIR>/vqd.cluster.<name>") and returns the element of the array
// naming the first cluster whose Host section lists the local host (names
// compared without case), or NULL (logged). The information record gives
// the load-index columns of the Host section. Files after the one found
// are not opened.
char *getmyclustername(char **clusterNames, int count, const vqInfo *info);
