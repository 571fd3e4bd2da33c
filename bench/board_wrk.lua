-- wrk at a steady rate: each connection waits `pause` ms between requests (3 connections, 12 ms: about 200 a second), and the 95th
-- percentile is printed at the end (wrk itself prints 50, 75, 90 and 99).
local pause = tonumber(os.getenv("BOARD_WRK_PAUSE_MS") or "12")
function delay()
  return pause
end
function done(summary, latency, requests)
  io.write(string.format("requests %d in %.1f s: %.1f/s; latency p50 %.2f ms, p95 %.2f ms, p99 %.2f ms, max %.2f ms; errors %d\n",
    summary.requests, summary.duration / 1e6, summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(95) / 1000, latency:percentile(99) / 1000,
    latency.max / 1000, summary.errors.status + summary.errors.connect + summary.errors.read +
    summary.errors.write + summary.errors.timeout))
end
