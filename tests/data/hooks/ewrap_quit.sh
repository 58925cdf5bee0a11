#!/bin/sh
# Stand-in for an execution wrapper that ends without reading its input.
exit 0
