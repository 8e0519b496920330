#pragma once

#include "Models/AWSServiceType.h"
#include "Models/InfrastructureGraph.h"
#include "Services/AWSCredentials.h"
#include "Services/ScanPlan.h"
#include "Services/SkippedScanStep.h"

#include <QFuture>
#include <QObject>

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Runs one scan of an account and region at a time and publishes how far it has got.
// The fields live on the thread that owns the scanner (the main thread) and change only
// there; the scan itself runs on one worker thread that posts each change back. A scanner
// destroyed mid-scan publishes nothing more, and its worker stops at the next step.
class InfrastructureScanner : public QObject
{
    Q_OBJECT

public:
    explicit InfrastructureScanner(QObject *parent = nullptr);
    // A scanner that runs the given plan instead of the standard one.
    explicit InfrastructureScanner(ScanPlan plan, QObject *parent = nullptr);
    ~InfrastructureScanner() override;

    double progress() const { return m_progress; }
    const std::string &currentStep() const { return m_currentStep; }
    bool isScanning() const { return m_isScanning; }
    // The error that ended the last scan in the network steps; empty otherwise.
    std::exception_ptr error() const { return m_error; }
    const std::map<AWSServiceType, int> &discoveredCounts() const { return m_discoveredCounts; }
    // The steps of the current (or last) scan that failed and were passed over, in order.
    const std::vector<SkippedScanStep> &skippedSteps() const { return m_skippedSteps; }

    // Starts a scan and delivers its graph, or the error that ended it. While a scan runs,
    // another is refused with ScanInProgressError and nothing of the running one changes.
    QFuture<InfrastructureGraph> scan(const AWSCredentials &credentials);

    // The end phase's own edges, run after the graph's containment and association edges:
    // route table to the internet and NAT gateways it lists (`routes`), and load balancer to
    // each target group that lists it (`balances`). Neither adds an edge that is present.
    static void buildRoutingEdges(InfrastructureGraph &graph);
    static void buildBalancingEdges(InfrastructureGraph &graph);

Q_SIGNALS:
    void progressChanged();
    void currentStepChanged();
    void isScanningChanged();
    void errorChanged();
    void discoveredCountsChanged();
    void skippedStepsChanged();

private:
    friend class ScanRun;

    void setProgress(double value);
    void setCurrentStep(const std::string &text);
    void setIsScanning(bool value);
    void setError(std::exception_ptr value);
    void resetDiscoveredCounts();
    void countMerged(AWSServiceType type);
    void ensureCountEntry(AWSServiceType type);
    void resetSkippedSteps();
    void addSkippedStep(SkippedScanStep step);

    ScanPlan m_plan;
    double m_progress = 0;
    std::string m_currentStep;
    bool m_isScanning = false;
    std::exception_ptr m_error;
    std::map<AWSServiceType, int> m_discoveredCounts;
    std::vector<SkippedScanStep> m_skippedSteps;
    std::shared_ptr<class ScanRun> m_run;
};
